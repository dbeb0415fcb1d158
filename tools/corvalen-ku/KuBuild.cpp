#include "KuBuild.h"
#include "KuCheck.h"

#include "catalogue/CatalogueAcceptance.h"
#include "catalogue/Checksums.h"

#include "ZipWriter.h"
#include "catalogue/CatalogueParser.h"
#include "catalogue/Dependencies.h"
#include "catalogue/LibraryInfo.h"
#include "catalogue/SafeName.h"
#include "examples/EntryKey.h"
#include "host/Folders.h"
#include "settings/AtomicWrite.h"
#include "settings/ProfileFile.h"
#include "settings/TextCodec.h"
#include "locallibs/FolderTree.h"
#include "platform/FolderExchange.h"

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

const QString kSites = QStringLiteral("分享网址");
const QString kExamples = QStringLiteral("分享示例");

struct Line
{
    QString text;
    std::vector<Event> meant; // what Corvalen must read from it
};

struct Library
{
    QString name;
    QString folder;
    QStringList values; // libinfo::catalogueKeys()
};

struct Example
{
    QString key;
    QString title;
    QString folder;
};

class Builder
{
public:
    explicit Builder(const QString& source) : m_source(QFileInfo(source).absoluteFilePath()) {}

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
    bool writeChecksums(const QString& folder);

    QString m_source;
    QStringList m_errors;
    QStringList m_warnings;
    std::vector<Line> m_lines;
    std::vector<Library> m_libraries;
    std::vector<Example> m_examples;
};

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
    if (gbk::decode(gbk::encode(text)) != text)
        error(QStringLiteral("%1 含有 GBK 编码无法表示的字符：%2").arg(what, text));
}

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
    if (values[QStringLiteral("公告")].isEmpty())
        error(QStringLiteral("header.txt 缺少“公告”：没有公告的库列表会被 Corvalen 当作无效文件"));
    for (const QString& date : values[QStringLiteral("库更新")]) {
        if (acceptance::parseLibraryDate(date).isEmpty())
            error(QStringLiteral("header.txt 中“库更新”的值“%1”不是有效的日期（应写成如 2026年12月10日）")
                      .arg(date));
    }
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
    for (const QString& site : values[kSites]) {
        const auto entry = entrykey::parse(site);
        if (!entry || entry->key.isEmpty() ||
            entry->title + QLatin1Char('[') + entry->key + QLatin1Char(']') != site)
            error(QStringLiteral("分享网址应写成“名称[地址]”：%1").arg(site));
        addLine(kSites + QStringLiteral("：") + site, {{Kind::Site, site}});
    }
}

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
        const QStringList sections = profile::readSections(bytes, {}).keys();
        if (!sections.contains(name.toLower())) {
            QStringList found;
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
        m_libraries.push_back({name, folder, whole});
        addLine(QLatin1Char('[') + name + QStringLiteral("] "), {{Kind::Library, name}});
        for (int i = 0; i < whole.size(); ++i) {
            // A library that needs nothing has no 依赖库 line, as before the key existed.
            if (libinfo::catalogueKeys()[i] == deps::key() && whole[i].isEmpty())
                continue;
            addLine(libinfo::catalogueKeys()[i] + QLatin1Char('=') + whole[i], {});
        }
    }
}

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
    for (const Library& library : m_libraries) {
        if (sections.value(library.name.toLower()) != library.values)
            error(QStringLiteral("库“%1”：生成的 KU.txt 中的信息读回后与 readme.txt 不符")
                      .arg(library.name));
    }
}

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
    ku.close();
    for (const Library& library : m_libraries) {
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
    return m_errors.isEmpty() && writeChecksums(folder);
}

// KU.sha256 in the format of sha256sum: the catalogue and every archive.
bool Builder::writeChecksums(const QString& folder)
{
    checksums::List list;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("*.zip"), QStringLiteral("KU.txt")}, QDir::Files))
        list.sha256.insert(name, checksums::sha256OfFile(QDir(folder).filePath(name)));
    const QByteArray text = checksums::format(list);
    QFile file(QDir(folder).filePath(checksums::kFileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        error(QStringLiteral("无法写入 %1：%2").arg(checksums::kFileName, file.errorString()));
        return false;
    }
    return true;
}

// The name beside OUT that an earlier OUT has while the new one moves in where the
// system cannot swap two folders in one step. Only this tool writes it.
QString asideOf(const QString& out)
{
    return QDir(QFileInfo(out).path())
        .filePath(QStringLiteral(".corvalen-ku-old-") + QFileInfo(out).fileName());
}

// A build killed between its two renames left OUT missing and the previous build aside:
// the previous build goes back, so OUT is whole again before anything else happens.
void finishInterruptedReplace(const QString& out)
{
    const QString aside = asideOf(out);
    if (!QFileInfo(aside).isDir() || foldertree::isLink(aside))
        return;
    if (!QFileInfo::exists(out) && !QFileInfo(out).isSymLink())
        QDir().rename(aside, out);
    else
        foldertree::removeTree(aside);
}

// Puts the finished folder in place of `out` so that `out` is at every moment a complete
// server folder, the old or the new one: one atomic exchange where the system has it,
// otherwise two renames that the next build finishes if a kill comes between them.
bool replaceFolder(const QString& finished, const QString& out, QString* problem)
{
    if (!QFileInfo::exists(out)) {
        if (QDir().rename(finished, out))
            return true;
        *problem = QStringLiteral("无法移动到 %1").arg(QDir::toNativeSeparators(out));
        return false;
    }
    platform::flushToDisk(finished);
    switch (platform::exchangeFolders(finished, out)) {
    case platform::Exchange::Done:
        foldertree::removeTree(finished); // now the previous build
        return true;
    case platform::Exchange::Failed:
        *problem = QStringLiteral("无法替换 %1").arg(QDir::toNativeSeparators(out));
        return false;
    case platform::Exchange::Unsupported:
        break;
    }
    const QString aside = asideOf(out);
    if (!QDir().rename(out, aside)) {
        *problem = QStringLiteral("无法替换 %1").arg(QDir::toNativeSeparators(out));
        return false;
    }
    if (!QDir().rename(finished, out)) {
        QDir().rename(aside, out);
        *problem = QStringLiteral("无法移动到 %1").arg(QDir::toNativeSeparators(out));
        return false;
    }
    foldertree::removeTree(aside);
    return true;
}

// What OUT holds that this tool did not write there: empty when OUT is missing, empty or
// a previous build (KU.txt, KU.sha256 naming every other file, its signature).
QStringList foreignEntries(const QString& out)
{
    QStringList foreign;
    const QFileInfoList entries = QDir(out).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    if (entries.isEmpty())
        return foreign;
    QFile listFile(QDir(out).filePath(checksums::kFileName));
    std::optional<checksums::List> list;
    if (listFile.open(QIODevice::ReadOnly))
        list = checksums::parse(listFile.read(64 * 1024 * 1024));
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const bool ours = entry.isFile() && !foldertree::isLink(entry.filePath()) && list &&
                          list->contains(QStringLiteral("KU.txt")) &&
                          (name == checksums::kFileName || name == checksums::kSignatureName ||
                           list->contains(name));
        if (!ours)
            foreign << name;
    }
    return foreign;
}

// OUT is refused when it is SOURCE, lies inside it or above it, is a link or a file, or
// holds anything this tool did not write there.
QString refusedOutput(const QString& source, const QString& out)
{
    const QString where = QDir::toNativeSeparators(out);
    if (foldertree::isInside(out, source) || foldertree::isInside(source, out))
        return QStringLiteral("输出文件夹 %1 是源文件夹 %2 本身、在其中或是其上级文件夹："
                              "请换一个源文件夹以外的空文件夹")
            .arg(where, QDir::toNativeSeparators(source));
    const QFileInfo info(out);
    if (foldertree::isLink(out))
        return QStringLiteral("输出位置 %1 是一个链接：请直接指定文件夹").arg(where);
    if (info.exists() && !info.isDir())
        return QStringLiteral("输出位置 %1 是一个文件，不是文件夹").arg(where);
    const QStringList foreign = foreignEntries(out);
    if (foreign.isEmpty())
        return {};
    constexpr int kNamed = 5;
    QString named = foreign.mid(0, kNamed).join(QStringLiteral("、"));
    if (foreign.size() > kNamed)
        named += QStringLiteral(" 等 %1 项").arg(foreign.size());
    return QStringLiteral("输出文件夹 %1 中有不是 corvalen-ku 生成的内容（%2），"
                          "为免删除它们，未生成任何文件：请指定一个空文件夹或以前生成的库服务器文件夹")
        .arg(where, named);
}

// The folder the new build is written into before it takes OUT's place: beside OUT, made
// with the usual modes (a web server running as another user must be able to read it).
QString makeBuildingFolder(const QString& parent, QString* problem)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = QDir(parent).filePath(
            QStringLiteral(".corvalen-ku-new-") +
            QString::number(QRandomGenerator::global()->generate() % 0x1000000, 16));
        if (!QFileInfo::exists(path) && QDir().mkdir(path))
            return path;
    }
    *problem = QStringLiteral("无法在 %1 中创建临时文件夹").arg(QDir::toNativeSeparators(parent));
    return {};
}

BuildResult Builder::run(const QString& out)
{
    BuildResult result;
    if (!QFileInfo(m_source).isDir()) {
        result.errors << QStringLiteral("找不到源文件夹 %1").arg(m_source);
        return result;
    }
    const QString target = QFileInfo(out).absoluteFilePath();
    const QString parent = QFileInfo(target).path();
    finishInterruptedReplace(target);
    if (const QString refused = refusedOutput(m_source, target); !refused.isEmpty()) {
        result.errors << refused;
        return result;
    }
    result.hadSignature = QFileInfo::exists(QDir(target).filePath(checksums::kSignatureName));
    readHeader();
    readExamples(); // header lines, examples included, stand before the first section
    readLibraries();
    if (!QFileInfo(parent).isDir())
        error(QStringLiteral("输出位置的上级文件夹不存在：%1").arg(parent));
    if (m_errors.isEmpty()) {
        QString problem;
        const QString building = makeBuildingFolder(parent, &problem);
        if (building.isEmpty())
            error(problem);
        else if (!writeInto(building) || !replaceFolder(building, target, &problem)) {
            if (!problem.isEmpty())
                error(problem);
            foldertree::removeTree(building);
        }
    }
    result.ok = m_errors.isEmpty();
    result.errors = m_errors;
    result.warnings = m_warnings;
    result.libraries = static_cast<int>(m_libraries.size());
    result.examples = static_cast<int>(m_examples.size());
    return result;
}

} // namespace

const QStringList& headerKeys()
{
    static const QStringList keys = {QStringLiteral("版本号"), QStringLiteral("软件更新日期"),
                                     QStringLiteral("公告"), QStringLiteral("库更新"),
                                     QStringLiteral("分享网址")};
    return keys;
}

BuildResult build(const QString& source, const QString& out)
{
    return Builder(source).run(out);
}

} // namespace ku
