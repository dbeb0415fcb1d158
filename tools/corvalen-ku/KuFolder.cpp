#include "KuFolder.h"

#include "core/verify/Checksums.h"
#include "core/locallibs/FolderTree.h"
#include "core/platform/FolderExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <optional>

namespace ku::outfolder {
namespace {

// The name beside OUT that an earlier OUT has while the new one moves in where the
// system cannot swap two folders in one step. Only this tool writes it.
QString asideOf(const QString& out)
{
    return QDir(QFileInfo(out).path())
        .filePath(QStringLiteral(".corvalen-ku-old-") + QFileInfo(out).fileName());
}

} // namespace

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
    if (!source.isEmpty() && (foldertree::isInside(out, source) || foldertree::isInside(source, out)))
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

QString writeChecksums(const QString& folder)
{
    checksums::List list;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("*.zip"), QStringLiteral("KU.txt")}, QDir::Files))
        list.sha256.insert(name, checksums::sha256OfFile(QDir(folder).filePath(name)));
    const QByteArray text = checksums::format(list);
    QFile file(QDir(folder).filePath(checksums::kFileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QStringLiteral("无法写入 %1：%2").arg(checksums::kFileName, file.errorString());
    return {};
}

} // namespace ku::outfolder
