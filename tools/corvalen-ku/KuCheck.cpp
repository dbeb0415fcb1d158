/*
 * Reads a catalogue and its archives the way Corvalen will and collects every difference as a
 * Problem. Checker::run cuts the raw bytes into lines, decodes each as GBK and checks it: section
 * headers, key lines inside sections, and header keys on every line. It remembers the section
 * names in file order for the whole-file passes that follow: 库名 and 库版本 present, older versions,
 * and the dependency graph. checkArchives walks the parsed library sections, opens each current
 * and older archive with libarchive, and compares its layout and readme version with the
 * catalogue; it then checks KU.sha256 if the folder has one.
 */
#include "KuCheck.h"

#include "core/catalogue/LibraryFilter.h"

#include "KuBuild.h"
#include "core/archive/ArchiveFile.h"
#include "core/verify/CatalogueAcceptance.h"
#include "core/archive/ArchiveNames.h"
#include "core/catalogue/CatalogueParser.h"
#include "core/verify/Checksums.h"
#include "core/install/Dependencies.h"
#include "core/catalogue/LibraryInfo.h"
#include "core/catalogue/Limits.h"
#include "core/archive/SafeName.h"
#include "core/archive/Unzip.h"
#include "core/catalogue/LibraryOps.h"
#include "core/catalogue/Versions.h"
#include "core/settings/ProfileFile.h"

#include <QRegularExpression>
#include <QSet>
#include "core/settings/TextCodec.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace ku {
namespace {

// The catalogue's lines as raw bytes, cut the way Corvalen cuts them (CR LF or CR).
QList<QByteArray> rawLines(const QByteArray& bytes)
{
    // Only CR ends a line, and an LF right after it is swallowed, so "a\r\nb\rc" gives "a", "b",
    // "c". A lone LF stays inside its line, where run reports it. A final CR adds no empty line,
    // and empty input gives no lines.
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r')
            continue;
        lines << bytes.mid(start, i - start);
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines << bytes.mid(start);
    return lines;
}

// Built once, on the first call: the catalogue header keys plus 分享示例, which the catalogue may hold
// but the build does not write as a header key.
const QStringList& allKeys()
{
    static const QStringList keys = headerKeys() + QStringList{QStringLiteral("分享示例")};
    return keys;
}

// Holds its state for a single run only, which is why checkCatalogue makes a fresh one each time.
// m_sections keeps every header name in file order, duplicates included, for the passes after the
// line loop.
class Checker
{
public:
    void problem(int line, const QString& text) { m_result.problems.append({line, text}); }
    void checkHeaderLine(int number, const QString& line);
    void checkSectionHeader(int number, const QString& line);
    void checkKeyLine(int number, const QByteArray& raw);
    void checkDependencies(const deps::Graph& graph);
    void checkVersions(const QByteArray& bytes);
    CheckResult run(const QByteArray& bytes);

private:
    CheckResult m_result;
    QStringList m_sections;
    QSet<QString> m_seen; // the sections so far, in lower case
};

// Runs on every line, section headers and key lines too, because Corvalen looks for header keys
// anywhere in the file.
void Checker::checkHeaderLine(int number, const QString& line)
{
    for (const QString& key : allKeys()) {
        if (line.startsWith(key + QLatin1Char(':')))
            problem(number, QStringLiteral(
                                "“%1”后面用了半角冒号“:”，要用全角冒号“：”，否则关键字会留在值里")
                                .arg(key));
        if (!line.startsWith(key + QStringLiteral("：")))
            continue;
        // The full-width colon is a single UTF-16 unit, so key.size() + 1 is where the value
        // starts.
        const QString value = line.mid(key.size() + 1);
        // Every key is tested, the line's own one included, so a value that repeats its own key
        // with a colon is reported too.
        for (const QString& other : allKeys()) {
            if (value.contains(other + QStringLiteral("：")))
                problem(
                    number,
                    QStringLiteral("值里含有“%1：”，Corvalen 会把它删掉或当成另一行").arg(other));
        }
        if (value.startsWith(QLatin1Char('[')))
            problem(number, QStringLiteral("值不能以“[”开头"));
        if (key == QStringLiteral("库更新") && acceptance::parseLibraryDate(value).isEmpty())
            problem(number, QStringLiteral("“库更新”的值“%1”不是有效的日期（应写成如 2026年12月10日）："
                                           "Corvalen 无法据此拒绝旧的库列表")
                                .arg(value));
    }
}

// The name runs from just after "[" to the first "]", and exactly one character must follow.
// "[Foo] " is fine. "[Foo]" would make Corvalen drop the last letter. "[Foo] x" would leave text
// in the name.
void Checker::checkSectionHeader(int number, const QString& line)
{
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    if (close < 0) {
        problem(number, QStringLiteral("库的段头缺少“]”"));
        return;
    }
    const QString name = line.mid(1, close - 1);
    const QString after = line.mid(close + 1);
    if (after.isEmpty())
        problem(number, QStringLiteral(
                            "段头“]”后面少了一个字符（通常是一个空格），库名会丢掉最后一个字：%1")
                            .arg(name));
    else if (after.size() > 1)
        problem(number,
                QStringLiteral("段头“]”后面只能有一个字符，多出的文字会成为库名的一部分：%1")
                    .arg(line));
    // A second "]" after the first one counts as a bracket in the name, as does a "[" inside it.
    if (name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')) ||
        after.contains(QLatin1Char(']')))
        problem(number, QStringLiteral("库名里不能有“[”或“]”：%1").arg(line));
    if (!isSafeLibraryName(name))
        problem(number, QStringLiteral("库名不能用作文件夹名（%1）：%2")
                            .arg(unsafeLibraryNameReason(name), name));
    for (const QString& key : allKeys()) {
        if (name.startsWith(key))
            problem(number,
                    QStringLiteral("库名不能以“%1”开头，Corvalen 会把它同时当成头部信息").arg(key));
    }
    if (m_seen.contains(name.toLower()))
        problem(
            number,
            QStringLiteral("库“%1”出现了不止一次（不区分大小写），Corvalen 只读第一段").arg(name));
    // The name is recorded even when a check above failed or it is a duplicate, so the later
    // passes still look at it.
    m_seen.insert(name.toLower());
    m_sections << name;
}

// Called only inside a section and only for lines holding "=", so eq is never negative. The value
// is trimmed and one pair of surrounding quotes is removed before its GBK byte length is measured.
void Checker::checkKeyLine(int number, const QByteArray& raw)
{
    const qsizetype eq = raw.indexOf('=');
    QByteArray value = raw.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    if (value.size() > profile::kMaxValueBytes)
        problem(number, QStringLiteral("值有 %1 字节，Corvalen 只读前 254 字节").arg(value.size()));
    else if (gbk::decode(raw.left(eq)).trimmed() == deps::key() &&
             deps::mayBeCut(gbk::decode(value)))
        problem(number, QStringLiteral("依赖库有 %1 字节，Corvalen 无法确定它是否被截断：请少于 %2 字节")
                            .arg(value.size())
                            .arg(profile::kMaxValueBytes - 1));
    if (gbk::decode(raw.left(eq)).trimmed() == QStringLiteral("适用板卡")) {
        for (const QString& name : libraryfilter::unusualBoardNames(gbk::decode(value)))
            m_result.problems.append(
                {number,
                 QStringLiteral("适用板卡“%1”不像板卡名：板卡名之间用 , ， 、 ; ； / 分隔，"
                                "由字母、数字组成（大小写、空格、“_”和“-”不计）")
                     .arg(name),
                 true});
    }
}

// Every 依赖库 names a library of the catalogue other than its own, and no chain of them
// comes back to where it started.
void Checker::checkDependencies(const deps::Graph& graph)
{
    for (const QString& library : graph.libraries()) {
        for (const QString& needed : graph.dependencies(library)) {
            if (needed.compare(library, Qt::CaseInsensitive) == 0)
                problem(0, QStringLiteral("库“%1”的依赖库里有它自己").arg(library));
            else if (!graph.contains(needed))
                problem(0, QStringLiteral("库“%1”的依赖库“%2”不在库列表中：安装时会被拒绝")
                               .arg(library, needed));
        }
    }
    for (const QStringList& cycle : deps::cycles(graph))
        problem(0, QStringLiteral("依赖库形成循环：%1").arg(cycle.join(QStringLiteral(" → "))));
}

// The older versions a section lists: each once, each older than the current one (but a
// withdrawn release, which may be newer: the version before it became current again).
void Checker::checkVersions(const QByteArray& bytes)
{
    // Reads the file again as a Catalogue. The 历史版本 column is looked up by the lower-case section
    // name.
    const catalogue::Catalogue read(bytes);
    const auto& listedOlder = read.column(versions::olderKey());
    for (const QString& name : m_sections) {
        const QString value = listedOlder.value(name.toLower());
        if (value.isEmpty())
            continue;
        const QString current = read.value(name, QStringLiteral("库版本"));
        const versions::Offer offer = versions::offer(read, name);
        static const QRegularExpression separators(QStringLiteral("[,，、;；\\s]+"));
        QStringList seen;
        // Versions are split on commas, 、, semicolons (half- or full-width) and whitespace. With
        // current 1.3, "1.2, 1.1；1.2" reports 1.2 once, as listed twice.
        for (const QString& version : value.split(separators, Qt::SkipEmptyParts)) {
            if (seen.contains(version))
                problem(0, QStringLiteral("库“%1”的历史版本 %2 列出了不止一次").arg(name, version));
            seen << version;
            // compareVersions may give no order. Then only an exact match with the current version
            // is reported. A version that compares equal or newer is allowed only when the offer
            // marks it withdrawn.
            const auto order = libraryops::compareVersions(version, current);
            if (version == current || (order && *order >= 0 && !offer.isWithdrawn(version)))
                problem(0, QStringLiteral("库“%1”的历史版本 %2 不比当前版本 %3 旧")
                               .arg(name, version, current));
        }
    }
}

// Line numbers are counted from 1; 0 is kept for problems with the file as a whole.
CheckResult Checker::run(const QByteArray& bytes)
{
    const QList<QByteArray> lines = rawLines(bytes);
    bool announcement = false;
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const QByteArray& raw = lines[i];
        // rawLines has already consumed every CR LF, so an LF here is a lone one.
        if (raw.contains('\n'))
            problem(number,
                    QStringLiteral("只用 LF 换行：Corvalen 只认 CR LF，这几行会被读成一行"));
        // A line that is not valid GBK is skipped entirely, since decoding it would give nothing
        // reliable to check.
        if (!gbk::isValid(raw)) {
            problem(number, QStringLiteral("不是有效的 GBK 文本"));
            continue;
        }
        const QString line = gbk::decode(raw);
        // Any line containing 公告 counts, not just a 公告 header line.
        if (line.contains(QStringLiteral("公告")))
            announcement = true;
        if (line.startsWith(QLatin1Char('[')))
            checkSectionHeader(number, line);
        else if (!m_sections.isEmpty() && raw.contains('='))
            checkKeyLine(number, raw);
        checkHeaderLine(number, line);
    }
    if (!announcement)
        problem(0, QStringLiteral("文件里没有“公告”二字：Corvalen 会把整个库列表当作无效文件"));
    // Every section's values in one pass over the file, not one pass per section.
    const QHash<QString, QStringList> sections =
        profile::readSections(bytes, libinfo::catalogueKeys());
    // The messages tie index 0 to 库名 and index 2 to 库版本, so this depends on the order of
    // libinfo::catalogueKeys.
    for (const QString& name : m_sections) {
        const QStringList values = sections.value(name.toLower());
        if (values.value(0).isEmpty())
            problem(
                0, QStringLiteral("库“%1”没有“库名”：Corvalen 会显示它未上架，不能安装").arg(name));
        if (values.value(2).isEmpty())
            problem(0, QStringLiteral("库“%1”没有“库版本”").arg(name));
    }
    checkVersions(bytes);
    checkDependencies(deps::Graph::fromCatalogue(bytes));
    return m_result;
}

// One pass over a library archive: its entry names and its <library>/readme.txt.
struct ArchiveContent
{
    QStringList names;
    QByteArray readme;
    QString error;
};

// Every entry name is collected, so the caller can check the whole layout. The UTF-8 locale scope
// and the reader both last for the whole walk.
ArchiveContent readArchive(const QString& zip, const QString& library)
{
    ArchiveContent content;
    const archivenames::Utf8LocaleScope utf8Names;
    std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    archivenames::prepareReader(a.get()); // names as Corvalen reads them
    if (openArchiveForReading(a.get(), zip) != ARCHIVE_OK) {
        content.error = QString::fromUtf8(archive_error_string(a.get()));
        return content;
    }
    const QString readme = library + QStringLiteral("/readme.txt");
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        const QString name = archivenames::entryName(entry);
        content.names << name;
        if (name != readme)
            continue;
        // Only the start of a readme is ever read; its size in the header is not trusted.
        QByteArray data(limits::kMaxReadmeBytes, '\0');
        const la_ssize_t got =
            archive_read_data(a.get(), data.data(), static_cast<size_t>(data.size()));
        if (got >= 0)
            content.readme = data.left(got);
    }
    // Any stop other than end-of-archive sets error, even though some names were already
    // collected, and the caller then ignores the contents.
    if (status != ARCHIVE_EOF)
        content.error = QString::fromUtf8(archive_error_string(a.get()));
    return content;
}

} // namespace

// A new Checker each time, because it keeps sections and problems between lines.
CheckResult checkCatalogue(const QByteArray& catalogue)
{
    return Checker().run(catalogue);
}

// Declared ahead of checkArchives, which calls them before their definitions appear.
void checkChecksumFile(const QString& folder, CheckResult& result);
void checkLibraryArchive(CheckResult& result, const QString& archiveFolder,
                         const QString& library, const QString& version, const QString& expected);

CheckResult checkArchives(const QByteArray& catalogue, const QString& archiveFolder)
{
    CheckResult result;
    // A missing folder marks the result unusable, unlike a missing single archive, which is just a
    // problem.
    if (!QFileInfo(archiveFolder).isDir()) {
        result.usable = false;
        result.problems.append({0, QStringLiteral("找不到压缩包文件夹 %1").arg(archiveFolder)});
        return result;
    }
    const catalogue::Catalogue read(catalogue);
    for (const catalogue::Event& event : catalogue::parse(catalogue)) {
        // Sections whose names cannot be folder names are skipped here; checkCatalogue reports
        // those names.
        if (event.kind != catalogue::Event::Kind::Library || !isSafeLibraryName(event.text))
            continue;
        const QString& library = event.text;
        const QString listed = profile::readValue(catalogue, library, QStringLiteral("库版本"));
        // An empty version selects "<library>.zip", which must hold the catalogue's 库版本. Each
        // older archive must hold exactly the version in its own name.
        checkLibraryArchive(result, archiveFolder, library, QString(), listed);
        // Every older version the section names has its archive, of that version.
        for (const QString& version : versions::offer(read, library).older)
            checkLibraryArchive(result, archiveFolder, library, version, version);
    }
    checkChecksumFile(archiveFolder, result);
    return result;
}

// One archive of a library: "<library>.zip" (an empty version) or "<library>@<version>.zip",
// holding the library folder at version `expected`.
void checkLibraryArchive(CheckResult& result, const QString& archiveFolder,
                         const QString& library, const QString& version, const QString& expected)
{
    {
        const QString zip =
            QDir(archiveFolder).filePath(versions::archiveName(library, version));
        const auto report = [&](const QString& text) {
            result.problems.append(
                {0, version.isEmpty()
                        ? QStringLiteral("库“%1”的压缩包：%2").arg(library, text)
                        : QStringLiteral("库“%1”的 %2 版压缩包：%3").arg(library, version, text)});
        };
        if (!QFileInfo(zip).isFile()) {
            report(QStringLiteral("找不到 %1").arg(zip));
            return;
        }
        const ArchiveContent content = readArchive(zip, library);
        if (!content.error.isEmpty()) {
            report(QStringLiteral("无法读取（%1）").arg(content.error));
            return;
        }
        // An archive with no entries fails. Otherwise every entry must be a safe path whose first
        // part is exactly the library name. "Foo/readme.txt" passes for Foo, but a top-level
        // "readme.txt" does not.
        bool shaped = !content.names.isEmpty();
        for (const QString& name : content.names) {
            const auto parts = unzip::safeEntryPath(name);
            if (!parts || parts->first() != library)
                shaped = false;
        }
        if (!shaped) {
            report(QStringLiteral("顶层必须正好是文件夹“%1”，里面不能有不安全的路径").arg(library));
            return;
        }
        // Empty means no readme entry, an empty file, or a failed read.
        if (content.readme.isEmpty()) {
            report(QStringLiteral("缺少 %1/readme.txt").arg(library));
            return;
        }
        // The messages tie index 0 to 库名 and index 1 to 库版本 in the readme keys.
        const QStringList inside =
            profile::readValues(content.readme, library, libinfo::readmeKeys());
        const QString& listed = expected;
        if (inside.value(0).isEmpty())
            report(QStringLiteral(
                       "readme.txt 里没有 [%1] 段或其中没有“库名”，安装后 Corvalen 认不出它")
                       .arg(library));
        else if (inside.value(1) != listed)
            report(
                QStringLiteral("readme.txt 的库版本“%1”与库列表中的“%2”不同，安装后会一直提示更新")
                    .arg(inside.value(1), listed));
    }
}

// Only the .zip files and KU.txt that are actually in the folder are hashed and compared with the
// list.
void checkChecksumFile(const QString& folder, CheckResult& result)
{
    QFile file(QDir(folder).filePath(checksums::kFileName));
    if (!file.exists())
        return; // optional: servers without it work as before
    QString error;
    const auto list =
        file.open(QIODevice::ReadOnly) ? checksums::parse(file.readAll(), &error) : std::nullopt;
    if (!list) {
        // A parse error is reported when it has a message; otherwise the file's own error string,
        // which covers a failed open.
        result.problems.append({0, error.isEmpty() ? file.errorString() : error});
        return;
    }
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("*.zip"), QStringLiteral("KU.txt")}, QDir::Files)) {
        const QString wrong =
            checksums::mismatch(*list, name, checksums::sha256OfFile(QDir(folder).filePath(name)));
        if (!wrong.isEmpty())
            result.problems.append({0, wrong});
    }
}

// An empty result, or one with only warnings, has no errors.
bool hasErrors(const CheckResult& result)
{
    return std::any_of(result.problems.begin(), result.problems.end(),
                       [](const Problem& p) { return !p.warning; });
}

QStringList describe(const CheckResult& result)
{
    QStringList lines;
    for (const Problem& p : result.problems) {
        const QString text = p.warning ? QStringLiteral("提醒：") + p.text : p.text;
        lines << (p.line > 0 ? QStringLiteral("第 %1 行：%2").arg(p.line).arg(text) : text);
    }
    return lines;
}

} // namespace ku
