/*
 * Builds a catalogue folder from a source folder. header.txt, examples/ and one subfolder per
 * library become catalogue lines, each kept with the events the client's parser must read from it,
 * and the whole file is read back and checked before anything is written. Builder holds a run's
 * state: readPrevious loads OUT's earlier build first so carryVersions can take over its archives,
 * then header, example and library lines are collected. writeInto fills a fresh building folder,
 * which then replaces OUT. Errors accumulate, and any error stops the write.
 */
#include "KuBuild.h"
#include "KuCheck.h"

#include "core/verify/CatalogueAcceptance.h"
#include "core/verify/Checksums.h"

#include "KuFolder.h"
#include "ZipWriter.h"
#include "core/catalogue/Catalogue.h"
#include "core/catalogue/LibraryOps.h"
#include "core/catalogue/Versions.h"
#include "core/catalogue/CatalogueParser.h"
#include "core/install/Dependencies.h"
#include "core/catalogue/LibraryInfo.h"
#include "core/archive/SafeName.h"
#include "core/examples/EntryKey.h"
#include "core/host/Folders.h"
#include "core/settings/AtomicWrite.h"
#include "core/settings/ProfileFile.h"
#include "core/settings/TextCodec.h"
#include "core/locallibs/FolderTree.h"
#include "core/platform/FolderExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <optional>

namespace ku {
namespace {

using catalogue::Event;
using Kind = catalogue::Event::Kind;

// Share-site lines may repeat, unlike the other header keys, so readHeader handles this key on its
// own.
const QString kSites = QStringLiteral("分享网址");
const QString kExamples = QStringLiteral("分享示例");

// meant is empty for key=value lines inside a library section: addLine requires such lines to
// parse to no events at all.
struct Line
{
    QString text;
    std::vector<Event> meant; // what Corvalen must read from it
};

// values follows the order of libinfo::catalogueKeys(); index 0 is checked as 库名 and index 2 is
// used as the current 库版本.
struct Library
{
    QString name;
    QString folder;
    QStringList values; // libinfo::catalogueKeys()
    // What the server keeps of earlier versions: newest first, each archive taken over
    // from the previous build (file name in OUT -> "<name>@<version>.zip").
    QStringList older;
    // Paths point into the previous OUT; writeInto copies from them before replaceFolder swaps
    // that folder out.
    QHash<QString, QString> olderArchives; // version -> file in the previous OUT
    QHash<QString, QString> olderNeeds;    // version -> 依赖库
    QHash<QString, QString> olderBoards;   // version -> 适用板卡
    QList<versions::Withdrawal> withdrawn;
};

// key is the example's folder name and title its single .mix file name without the extension.
struct Example
{
    QString key;
    QString title;
    QString folder;
};

// One Builder serves one run: its lists only grow, and build makes a new one for every call.
class Builder
{
public:
    Builder(const QString& source, const BuildOptions& options)
        : m_source(QFileInfo(source).absoluteFilePath()), m_options(options)
    {
    }

    // The path is made absolute once, so every QDir(m_source) path and the check against OUT use
    // the same form.
    BuildResult run(const QString& out);

private:
    void error(const QString& text) { m_errors << text; }
    void readHeader();
    void readLibraries();
    void readExamples();
    void addLine(const QString& text, std::vector<Event> meant);
    void checkGbk(const QString& what, const QString& text);
    QByteArray catalogueBytes() const;
    void verify(const QByteArray& bytes);
    bool writeInto(const QString& folder);
    void readPrevious(const QString& out);
    void carryVersions(Library& library);
    void addVersionLines(const Library& library);

    // Errors and warnings are only collected here; run copies them into the BuildResult at the
    // end.
    QString m_source;
    BuildOptions m_options;
    // The build OUT holds, when it holds one: its catalogue and checksums.
    QString m_previousFolder;
    std::optional<catalogue::Catalogue> m_previous;
    std::optional<checksums::List> m_previousSums;
    qint64 m_previousPublication = 0;
    // m_keptVersions counts only older archives actually copied into the new build.
    int m_keptVersions = 0;
    QStringList m_errors;
    QStringList m_warnings;
    std::vector<Line> m_lines;
    std::vector<Library> m_libraries;
    std::vector<Example> m_examples;
};

// Every key of headerKeys() has a kind here; any other key would make map::at throw
// std::out_of_range.
Kind headerKind(const QString& key)
{
    static const std::map<QString, Kind> kinds = {
        {QStringLiteral("版本号"), Kind::Version},
        {QStringLiteral("软件更新日期"), Kind::ProgramDate},
        {QStringLiteral("公告"), Kind::Announcement},
        {QStringLiteral("库更新"), Kind::LibraryDate},
        {QStringLiteral("分享网址"), Kind::Site}};
    return kinds.at(key);
}

void Builder::checkGbk(const QString& what, const QString& text)
{
    // A text that changes on the GBK round trip has characters GBK cannot carry.
    if (gbk::decode(gbk::encode(text)) != text)
        error(QStringLiteral("%1 含有 GBK 编码无法表示的字符：%2").arg(what, text));
}

// Each line is parsed alone, as the client will read it. A mismatch means a value holds a keyword
// or bracket, and the line is still kept so later checks run.
void Builder::addLine(const QString& text, std::vector<Event> meant)
{
    std::vector<Event> read;
    catalogue::parseLine(text, read);
    if (read != meant)
        error(QStringLiteral("这一行会被 Corvalen 读错（某个值里含有另一个关键字或方括号）：%1")
                  .arg(text));
    checkGbk(QStringLiteral("这一行"), text);
    m_lines.push_back({text, std::move(meant)});
}

// Line numbers count blank and # lines too, so messages point at the line in an editor; trimmed
// also removes a trailing \r.
void Builder::readHeader()
{
    QFile file(QDir(m_source).filePath(QStringLiteral("header.txt")));
    if (!file.open(QIODevice::ReadOnly)) {
        error(QStringLiteral("找不到或无法读取 header.txt（公告、版本号等头部信息）"));
        return;
    }
    std::map<QString, QStringList> values;
    int number = 0;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = line.left(eq).trimmed();
        if (eq < 0 || !headerKeys().contains(key)) {
            error(QStringLiteral("header.txt 第 %1 行：应为“关键字=值”，关键字为 %2 之一")
                      .arg(number)
                      .arg(headerKeys().join(QStringLiteral("、"))));
            continue;
        }
        values[key] << line.mid(eq + 1).trimmed();
    }
    // A catalogue without an announcement is treated as invalid by the client, so a missing 公告 is
    // an error, not a warning.
    if (values[QStringLiteral("公告")].isEmpty())
        error(QStringLiteral("header.txt 缺少“公告”：没有公告的库列表会被 Corvalen 当作无效文件"));
    for (const QString& date : values[QStringLiteral("库更新")]) {
        if (acceptance::parseLibraryDate(date).isEmpty())
            error(QStringLiteral("header.txt 中“库更新”的值“%1”不是有效的日期（应写成如 2026年12月10日）")
                      .arg(date));
    }
    // Lines go out in headerKeys() order, not file order. For example, 公告=hello becomes the line
    // "公告：hello", meant to yield one Announcement event with value "hello".
    for (const QString& key : headerKeys()) {
        if (key == kSites)
            continue;
        if (values[key].size() > 1)
            error(QStringLiteral("header.txt 中“%1”出现了 %2 次，只能写一次")
                      .arg(key)
                      .arg(values[key].size()));
        for (const QString& value : values[key])
            addLine(key + QStringLiteral("：") + value, {{headerKind(key), value}});
    }
    // A site must rebuild to exactly its own text: "A[b]" passes, while "A[]" fails because the
    // key is empty.
    for (const QString& site : values[kSites]) {
        const auto entry = entrykey::parse(site);
        if (!entry || entry->key.isEmpty() ||
            entry->title + QLatin1Char('[') + entry->key + QLatin1Char(']') != site)
            error(QStringLiteral("分享网址应写成“名称[地址]”：%1").arg(site));
        addLine(kSites + QStringLiteral("：") + site, {{Kind::Site, site}});
    }
}

// Every subfolder except examples and dot-folders is a library, in the order folders::subFolders
// gives. Names differing only in case are reported, yet both are still read. A folder without
// readme.txt adds no lines at all.
void Builder::readLibraries()
{
    QStringList seen;
    for (const QString& name : folders::subFolders(m_source)) {
        if (name == QLatin1String("examples") || name.startsWith(QLatin1Char('.')))
            continue;
        const QString what = QStringLiteral("库“%1”").arg(name);
        if (seen.contains(name, Qt::CaseInsensitive))
            error(QStringLiteral("%1：与另一个库只有大小写不同，Corvalen 会把它们当成同一个库")
                      .arg(what));
        seen << name;
        if (!isSafePathComponent(name) || name.contains(QLatin1Char('[')) ||
            name.contains(QLatin1Char(']')))
            error(QStringLiteral("%1：名称不能含有方括号、路径分隔符或控制字符").arg(what));
        const QString folder = QDir(m_source).filePath(name);
        QFile readme(QDir(folder).filePath(QStringLiteral("readme.txt")));
        if (!readme.open(QIODevice::ReadOnly)) {
            error(QStringLiteral("%1：缺少 readme.txt").arg(what));
            continue;
        }
        const QByteArray bytes = readme.readAll();
        if (!gbk::isValid(bytes))
            error(QStringLiteral("%1：readme.txt 不是 GBK 编码").arg(what));
        // Values are read whole, at most the readme's own size, so an over-long value is caught
        // below rather than cut the way the client would cut it.
        const QStringList whole =
            profile::readValues(bytes, name, libinfo::catalogueKeys(), bytes.size());
        for (int i = 0; i < whole.size(); ++i) {
            if (gbk::encode(whole[i]).size() > profile::kMaxValueBytes)
                error(QStringLiteral("%1：“%2”超过 254 字节，Corvalen 只会读到前 254 字节")
                          .arg(what, libinfo::catalogueKeys()[i]));
            else if (libinfo::catalogueKeys()[i] == deps::key() && deps::mayBeCut(whole[i]))
                error(QStringLiteral("%1：“依赖库”有 %2 字节，Corvalen 无法确定它是否被截断："
                                     "请少于 %3 字节")
                          .arg(what)
                          .arg(gbk::encode(whole[i]).size())
                          .arg(profile::kMaxValueBytes - 1));
            checkGbk(what, whole[i]);
        }
        const QString readmePath =
            QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("readme.txt")));
        // Section names are compared in lower case, as readSections keys them; verify looks
        // sections up the same way.
        const QStringList sections = profile::readSections(bytes, {}).keys();
        if (!sections.contains(name.toLower())) {
            QStringList found;
            // When the section is missing, every bracketed header found in the file is listed to
            // help spot a misspelt name.
            static const QRegularExpression header(QStringLiteral("^\\s*\\[([^\\]]*)\\]"),
                                                   QRegularExpression::MultilineOption);
            for (auto it = header.globalMatch(gbk::decode(bytes)); it.hasNext();)
                found << QLatin1Char('[') + it.next().captured(1).trimmed() + QLatin1Char(']');
            error(found.isEmpty()
                      ? QStringLiteral("%1：找不到 [%2] 段（%3 中没有任何段）").arg(what, name, readmePath)
                      : QStringLiteral("%1：找不到 [%2] 段（%3 中有 %4）")
                            .arg(what, name, readmePath, found.join(QStringLiteral("、"))));
        } else {
            QStringList missing;
            if (whole.value(0).isEmpty())
                missing << QStringLiteral("库名");
            if (whole.value(2).isEmpty())
                missing << QStringLiteral("库版本");
            if (!missing.isEmpty())
                error(QStringLiteral("%1：%2 的 [%3] 段缺少“%4”")
                          .arg(what, readmePath, name, missing.join(QStringLiteral("”和“"))));
        }
        if (!QFileInfo(QDir(folder).filePath(name + QStringLiteral(".xml"))).isFile())
            error(QStringLiteral("%1：缺少 %2（Varnoa 靠它加载这个库）")
                      .arg(what, QDir::toNativeSeparators(
                                     QDir(folder).filePath(name + QStringLiteral(".xml")))));
        // The library is built and its lines added even after errors above; the collected errors
        // alone stop the write.
        Library library{name, folder, whole, {}, {}, {}, {}, {}};
        carryVersions(library);
        addLine(QLatin1Char('[') + name + QStringLiteral("] "), {{Kind::Library, name}});
        // Key lines follow the [name] line in catalogueKeys() order, so verify can compare the
        // section with values one to one.
        for (int i = 0; i < whole.size(); ++i) {
            // A library that needs nothing has no 依赖库 line, as before the key existed.
            if (libinfo::catalogueKeys()[i] == deps::key() && whole[i].isEmpty())
                continue;
            addLine(libinfo::catalogueKeys()[i] + QLatin1Char('=') + whole[i], {});
        }
        addVersionLines(library);
        m_libraries.push_back(std::move(library));
    }
}

// OUT's previous build, when it is one: what it published is what the versions kept are
// taken from.
void Builder::readPrevious(const QString& out)
{
    // OUT counts as a previous build only when both KU.txt and a parsable checksum file are there.
    // Otherwise no versions are carried and publication numbering does not continue.
    QFile ku(QDir(out).filePath(QStringLiteral("KU.txt")));
    QFile sums(QDir(out).filePath(checksums::kFileName));
    if (!ku.open(QIODevice::ReadOnly) || !sums.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = ku.readAll();
    m_previousSums = checksums::parse(sums.readAll());
    if (!m_previousSums)
        return;
    m_previousFolder = out;
    m_previous.emplace(bytes);
    m_previousPublication = versions::publicationNumber(bytes);
}

// The versions of a library the previous build held besides the new one: the one it
// replaces and those kept before, newest first, the newest `keep`; and every withdrawal.
void Builder::carryVersions(Library& library)
{
    // Runs during readLibraries, so readPrevious must already have run. A library missing from the
    // previous catalogue starts with no older versions and no withdrawals.
    if (!m_previous || !m_previous->hasSection(library.name))
        return;
    const QString what = QStringLiteral("库“%1”").arg(library.name);
    const QString current = library.values.value(2);
    const versions::Offer before = versions::offer(*m_previous, library.name);
    // Every earlier withdrawal is carried over whole, whether or not any archive is kept.
    library.withdrawn = before.withdrawn;
    if (before.isWithdrawn(current))
        error(QStringLiteral("%1：%2 版已撤回（%3），不能再作为当前版本发布：请提高 readme.txt 中的库版本")
                  .arg(what, current, before.reasonFor(current)));
    QStringList candidates = before.all();
    candidates.removeAll(current);
    // Newest first where the versions are dotted numbers; as listed otherwise.
    std::stable_sort(candidates.begin(), candidates.end(), [](const QString& a, const QString& b) {
        const auto order = libraryops::compareVersions(a, b);
        return order && *order > 0;
    });
    for (const QString& version : candidates) {
        // Only kept versions count toward keep, so a rejected archive lets the next older version
        // take its place; keep 0 keeps none.
        if (library.older.size() >= m_options.keep)
            break;
        const QString file = before.archiveFor(library.name, version);
        const QString path = QDir(m_previousFolder).filePath(file);
        // Only what the previous build published, unchanged, is published again.
        if (!m_previousSums->contains(file) ||
            !checksums::mismatch(*m_previousSums, file, checksums::sha256OfFile(path)).isEmpty()) {
            m_warnings << QStringLiteral("%1：%2 版的压缩包 %3 缺失或与 KU.sha256 不符，未保留")
                              .arg(what, version, QDir::toNativeSeparators(path));
            continue;
        }
        if (!isSafePathComponent(versions::archiveName(library.name, version))) {
            m_warnings << QStringLiteral("%1：版本号“%2”不能用作文件名，未保留").arg(what, version);
            continue;
        }
        library.older << version;
        library.olderArchives.insert(version, path);
        // Dependencies and boards are taken per version from the previous catalogue, so each kept
        // archive keeps its own requirements.
        library.olderNeeds.insert(version,
                                  versions::valueFor(*m_previous, library.name, deps::key(), version));
        library.olderBoards.insert(
            version, versions::valueFor(*m_previous, library.name, QStringLiteral("适用板卡"), version));
    }
}

// Adds the older-version line (newest first, comma-joined), then per-version 依赖库 and 适用板卡 lines
// only when not empty, then the withdrawals line.
void Builder::addVersionLines(const Library& library)
{
    if (!library.older.isEmpty())
        addLine(versions::olderKey() + QLatin1Char('=') + library.older.join(QLatin1Char(',')), {});
    for (const QString& version : library.older) {
        if (const QString needs = library.olderNeeds.value(version); !needs.isEmpty())
            addLine(versions::keyOf(deps::key(), version) + QLatin1Char('=') + needs, {});
        if (const QString boards = library.olderBoards.value(version); !boards.isEmpty())
            addLine(versions::keyOf(QStringLiteral("适用板卡"), version) + QLatin1Char('=') + boards,
                    {});
    }
    if (!library.withdrawn.isEmpty()) {
        const QString value = versions::formatWithdrawals(library.withdrawn);
        // The withdrawal record is one value, so it must fit within profile::kMaxValueBytes like
        // any readme value.
        if (gbk::encode(value).size() > profile::kMaxValueBytes)
            error(QStringLiteral("库“%1”：撤回记录超过 254 字节，请缩短撤回原因").arg(library.name));
        addLine(versions::withdrawnKey() + QLatin1Char('=') + value, {});
    }
}

// A source without an examples folder simply has no examples. Each example folder needs exactly
// one .mix file, and its lines are added only after every folder is read.
void Builder::readExamples()
{
    const QString base = QDir(m_source).filePath(QStringLiteral("examples"));
    if (!QFileInfo(base).isDir())
        return;
    for (const QString& key : folders::subFolders(base)) {
        const QString folder = QDir(base).filePath(key);
        const QStringList mixes = QDir(folder).entryList({QStringLiteral("*.mix")}, QDir::Files);
        if (mixes.size() != 1) {
            error(QStringLiteral("示例“%1”：文件夹里应有且只有一个 .mix 文件").arg(key));
            continue;
        }
        const QString title = mixes.first().chopped(4);
        const QString entry = title + QLatin1Char('[') + key + QLatin1Char(']');
        const auto parsed = entrykey::parse(entry);
        // The name must survive entrykey::parse unchanged; a bracket in the key or title would
        // split it elsewhere.
        if (!isSafePathComponent(key) || !isSafePathComponent(title) || !parsed ||
            parsed->key != key || parsed->title != title)
            error(
                QStringLiteral("示例“%1”：名称和 .mix 文件名不能含有方括号或路径分隔符").arg(key));
        m_examples.push_back({key, title, folder});
    }
    for (const Example& example : m_examples) {
        const QString entry = example.title + QLatin1Char('[') + example.key + QLatin1Char(']');
        addLine(kExamples + QStringLiteral("：") + entry, {{Kind::Example, entry}});
    }
}

// Lines are GBK-encoded, and every line, the last included, ends in CRLF.
QByteArray Builder::catalogueBytes() const
{
    QByteArray bytes;
    for (const Line& line : m_lines)
        bytes += gbk::encode(line.text) + "\r\n";
    return bytes;
}

// Reads the finished catalogue back as Corvalen will and compares it with what was meant.
void Builder::verify(const QByteArray& bytes)
{
    std::vector<Event> meant;
    for (const Line& line : m_lines)
        meant.insert(meant.end(), line.meant.begin(), line.meant.end());
    if (catalogue::parse(bytes) != meant)
        error(QStringLiteral("生成的 KU.txt 读回后与原意不符"));
    const QHash<QString, QStringList> sections =
        profile::readSections(bytes, libinfo::catalogueKeys()); // one pass, not one per library
    const catalogue::Catalogue read(bytes);
    for (const Library& library : m_libraries) {
        // Each library's section must read back exactly its readme values, and its older versions
        // and withdrawals must read back as carried.
        if (sections.value(library.name.toLower()) != library.values)
            error(QStringLiteral("库“%1”：生成的 KU.txt 中的信息读回后与 readme.txt 不符")
                      .arg(library.name));
        const versions::Offer offered = versions::offer(read, library.name);
        if (offered.older != library.older || offered.withdrawn != library.withdrawn)
            error(QStringLiteral("库“%1”：生成的 KU.txt 中的历史版本或撤回记录读回后与原意不符")
                      .arg(library.name));
    }
}

// Everything is checked before the first file is written. checkCatalogue errors already recorded
// are not added twice.
bool Builder::writeInto(const QString& folder)
{
    const QByteArray bytes = catalogueBytes();
    verify(bytes);
    // What `check` finds: its errors (what an install would refuse) stop the build, its
    // warnings are passed on.
    for (const Problem& problem : checkCatalogue(bytes).problems) {
        if (problem.warning)
            m_warnings << problem.text;
        else if (!m_errors.contains(problem.text))
            error(problem.text);
    }
    if (!m_errors.isEmpty())
        return false;
    QFile ku(QDir(folder).filePath(QStringLiteral("KU.txt")));
    if (!ku.open(QIODevice::WriteOnly) || ku.write(bytes) != bytes.size()) {
        error(QStringLiteral("无法写入 KU.txt：%1").arg(ku.errorString()));
        return false;
    }
    // Older archives are copied from the previous OUT, which replaceFolder has not yet replaced.
    ku.close();
    for (const Library& library : m_libraries) {
        for (const QString& version : library.older) {
            const QString to =
                QDir(folder).filePath(versions::archiveName(library.name, version));
            if (!QFile::copy(library.olderArchives.value(version), to))
                error(QStringLiteral("库“%1”：无法保留 %2 版的压缩包（%3）")
                          .arg(library.name, version, QDir::toNativeSeparators(to)));
            else
                ++m_keptVersions;
        }
        // Library zips put every file under "<name>/", while example zips keep the folder's files
        // at the zip's root.
        const auto written =
            zipwriter::writeFolder(library.folder, library.name + QLatin1Char('/'),
                                   QDir(folder).filePath(library.name + QStringLiteral(".zip")));
        if (!written.ok)
            error(QStringLiteral("库“%1”：无法打包：%2").arg(library.name, written.error));
    }
    for (const Example& example : m_examples) {
        const auto written = zipwriter::writeFolder(
            example.folder, QString(), QDir(folder).filePath(example.key + QStringLiteral(".zip")));
        if (!written.ok)
            error(QStringLiteral("示例“%1”：无法打包：%2").arg(example.key, written.error));
    }
    if (!m_errors.isEmpty())
        return false;
    // Checksums are written last, after every archive; any earlier error returns first, so no
    // checksum file is made for a broken build.
    if (const QString problem = outfolder::writeChecksums(folder); !problem.isEmpty()) {
        error(problem);
        return false;
    }
    return true;
}

// The order matters: an interrupted replace of OUT is finished first, the signature flag and
// previous build are read from OUT before it changes, and OUT is checked against the source before
// anything is read.
BuildResult Builder::run(const QString& out)
{
    BuildResult result;
    if (!QFileInfo(m_source).isDir()) {
        result.errors << QStringLiteral("找不到源文件夹 %1").arg(m_source);
        return result;
    }
    const QString target = QFileInfo(out).absoluteFilePath();
    const QString parent = QFileInfo(target).path();
    outfolder::finishInterruptedReplace(target);
    if (const QString refused = outfolder::refusedOutput(m_source, target); !refused.isEmpty()) {
        result.errors << refused;
        return result;
    }
    result.hadSignature = QFileInfo::exists(QDir(target).filePath(checksums::kSignatureName));
    readPrevious(target);
    readHeader();
    // headEnd marks the end of the header lines; example lines follow, and the publication line
    // goes in between, ahead of the first library section.
    const size_t headEnd = m_lines.size();
    readExamples(); // header lines, examples included, stand before the first section
    readLibraries();
    // A build that keeps versions or withdrawals, or follows one that numbered its
    // publication, is numbered: clients order catalogues of one date by it. A first build,
    // or one without versions, stays as catalogues always were.
    const bool versioned = std::any_of(m_libraries.begin(), m_libraries.end(), [](const Library& l) {
        return !l.older.isEmpty() || !l.withdrawn.isEmpty();
    });
    // The number continues from the previous build: previous 3 gives 4, and a first versioned
    // build gives 1.
    if (versioned || m_previousPublication > 0)
        m_lines.insert(m_lines.begin() + qsizetype(headEnd),
                       Line{versions::publicationKey() + QStringLiteral("：") +
                                QString::number(m_previousPublication + 1),
                            {}});
    if (!QFileInfo(parent).isDir())
        error(QStringLiteral("输出位置的上级文件夹不存在：%1").arg(parent));
    if (m_errors.isEmpty()) {
        QString problem;
        const QString building = outfolder::makeBuildingFolder(parent, &problem);
        if (building.isEmpty())
            error(problem);
        else if (!writeInto(building) || !outfolder::replaceFolder(building, target, &problem)) {
            if (!problem.isEmpty())
                error(problem);
            foldertree::removeTree(building);
        }
    }
    result.ok = m_errors.isEmpty();
    result.errors = m_errors;
    result.warnings = m_warnings;
    // Counts are filled in even for a failed build, describing what the source held.
    result.libraries = static_cast<int>(m_libraries.size());
    result.examples = static_cast<int>(m_examples.size());
    result.keptVersions = m_keptVersions;
    return result;
}

} // namespace

// This order is also the order in which readHeader writes the header lines.
const QStringList& headerKeys()
{
    static const QStringList keys = {QStringLiteral("版本号"), QStringLiteral("软件更新日期"),
                                     QStringLiteral("公告"), QStringLiteral("库更新"),
                                     QStringLiteral("分享网址")};
    return keys;
}

// Each call builds with a new Builder, so no state carries over between builds.
BuildResult build(const QString& source, const QString& out, const BuildOptions& options)
{
    return Builder(source, options).run(out);
}

} // namespace ku
