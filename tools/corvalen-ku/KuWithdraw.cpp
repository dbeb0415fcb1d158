/*
 * Withdraws one version from a library server folder by editing the text of its KU.txt and then
 * publishing a whole new folder. withdraw reads OUT's KU.txt and checks the reason and the version
 * against the parsed catalogue. It then edits the library's lines through Section and raises the
 * publication number. Before anything is written, it reads the new bytes back and checks them. It
 * then builds a fresh folder beside OUT with the archives (renamed when the current version
 * changes), the new KU.txt and new checksums, and swaps it in with replaceFolder; any failure
 * before the swap removes that folder and leaves OUT as it was.
 */
#include "KuWithdraw.h"

#include "KuCheck.h"
#include "KuFolder.h"

#include "core/catalogue/Catalogue.h"
#include "core/catalogue/CatalogueParser.h"
#include "core/verify/Checksums.h"
#include "core/install/Dependencies.h"
#include "core/catalogue/LibraryOps.h"
#include "core/catalogue/Versions.h"
#include "core/locallibs/FolderTree.h"
#include "core/settings/ProfileFile.h"
#include "core/settings/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace ku {
namespace {

// Keys written straight into the section: kVersionKey is set to the version that becomes current,
// kBoardsKey holds the boards value that moves between plain and per-version keys.
const QString kVersionKey = QStringLiteral("库版本");
const QString kBoardsKey = QStringLiteral("适用板卡");

// The lines of one library's section, edited by key.
class Section
{
public:
    // Edits the shared line list in place; m_end moves with every insertion or removal so that
    // successive set calls stay inside the same section. Any other insert before m_end invalidates
    // it, so one Section must not outlive other edits to the lines.
    Section(QStringList& lines, int first, int end) : m_lines(lines), m_first(first), m_end(end) {}

    // Sets `key` (or removes it, for an empty value); a new key goes to the section's end.
    void set(const QString& key, const QString& value)
    {
        // Looks only between m_first and m_end, so a key of the same name in another library's
        // section is never touched.
        const int at = find(key);
        if (at >= 0 && value.isEmpty()) {
            m_lines.removeAt(at);
            --m_end;
        } else if (at >= 0) {
            m_lines[at] = key + QLatin1Char('=') + value;
        } else if (!value.isEmpty()) {
            // Inserting at m_end puts the key after every line of the section, including trailing
            // blank lines, just before the next '[' line or at the end of the list.
            m_lines.insert(m_end, key + QLatin1Char('=') + value);
            ++m_end;
        }
    }

private:
    int find(const QString& key) const
    {
        for (int i = m_first; i < m_end; ++i) {
            // eq > 0 skips lines without '=' and lines that start with it; the key part is trimmed
            // but compared case-sensitively, and the first match wins.
            const qsizetype eq = m_lines[i].indexOf(QLatin1Char('='));
            if (eq > 0 && m_lines[i].left(eq).trimmed() == key)
                return i;
        }
        return -1;
    }

    QStringList& m_lines;
    int m_first;
    int m_end;
};

// The section of `library` in the lines: [first key line, end); nothing when it is missing.
std::optional<std::pair<int, int>> sectionOf(const QStringList& lines, const QString& library)
{
    // A line counts as the library's header only if it starts with '[' and parseLine's first event
    // is a Library event whose text matches case-insensitively.
    for (int i = 0; i < lines.size(); ++i) {
        std::vector<catalogue::Event> events;
        catalogue::parseLine(lines[i], events);
        if (!lines[i].startsWith(QLatin1Char('[')) || events.empty() ||
            events.front().kind != catalogue::Event::Kind::Library ||
            events.front().text.compare(library, Qt::CaseInsensitive) != 0)
            continue;
        // The section runs up to the next line starting with '['. Example: header at 3, next
        // header at 7 gives (4, 7), so the header line itself is never edited.
        int end = i + 1;
        while (end < lines.size() && !lines[end].startsWith(QLatin1Char('[')))
            ++end;
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

// Raises the head line 发布序号 (or adds it before the first example or section).
void raisePublication(QStringList& lines, qint64 previous)
{
    // The prefix ends in a full-width colon. The scan stops at the first '[' or 分享示例 line, so a
    // 发布序号 line placed after those is not found and a second one is inserted before them.
    const QString prefix = versions::publicationKey() + QStringLiteral("：");
    const QString line = prefix + QString::number(previous + 1);
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(prefix)) {
            lines[i] = line;
            return;
        }
        if (lines[i].startsWith(QLatin1Char('[')) || lines[i].startsWith(QStringLiteral("分享示例"))) {
            lines.insert(i, line);
            return;
        }
    }
    lines.append(line);
}

// Returns the catalogue's own spelling of a case-insensitive match, or empty when there is none;
// that spelling is used for section lookup, messages and archive names.
QString spellingIn(const catalogue::Catalogue& catalogue, const QString& library)
{
    for (const QString& name : catalogue.libraries()) {
        if (name.compare(library, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

} // namespace

WithdrawResult withdraw(const QString& out, const QString& library, const QString& version,
                        const QString& reason)
{
    WithdrawResult result;
    // Each early return hands back the result with the message added and ok still false.
    const auto fail = [&](const QString& text) {
        result.errors << text;
        return result;
    };
    const QString target = QFileInfo(out).absoluteFilePath();
    const QString where = QDir::toNativeSeparators(target);
    // Restores an OUT left half-replaced by an interrupted run before it is read or checked.
    outfolder::finishInterruptedReplace(target);
    if (reason.trimmed().isEmpty())
        return fail(QStringLiteral("请用 --reason 写明撤回的原因（会显示在每台电脑上）"));
    // The reason ends up inside one catalogue value, so line breaks and '|' are refused.
    if (reason.contains(QLatin1Char('|')) || reason.contains(QLatin1Char('\r')) ||
        reason.contains(QLatin1Char('\n')))
        return fail(QStringLiteral("撤回原因不能含有“|”或换行"));
    // KU.txt is written in GBK; a reason that does not survive the encode/decode round trip would
    // change when written.
    if (gbk::decode(gbk::encode(reason)) != reason)
        return fail(QStringLiteral("撤回原因含有 GBK 编码无法表示的字符"));
    // An empty source leaves only OUT's own checks: a link, a file, foreign content and so on.
    if (const QString refused = outfolder::refusedOutput(QString(), target); !refused.isEmpty())
        return fail(refused);
    QFile ku(QDir(target).filePath(QStringLiteral("KU.txt")));
    if (!ku.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1 不是 corvalen-ku 生成的库服务器文件夹（没有 KU.txt）").arg(where));
    const QByteArray bytes = ku.readAll();
    ku.close();
    const catalogue::Catalogue before(bytes);
    const QString name = spellingIn(before, library);
    if (name.isEmpty())
        return fail(QStringLiteral("%1 的库列表中没有“%2”").arg(where, library));
    const versions::Offer offer = versions::offer(before, name);
    if (!offer.offers(version))
        return fail(QStringLiteral("库服务器上没有“%1”的 %2 版（有：%3）")
                        .arg(name, version, offer.all().join(QStringLiteral("、"))));
    if (offer.isWithdrawn(version))
        return fail(QStringLiteral("“%1”的 %2 版已经撤回过（%3）").arg(name, version, offer.reasonFor(version)));

    // The edits work on the decoded text lines, not on the parsed catalogue, so lines and keys not
    // edited here keep their text.
    QStringList lines = catalogue::splitLines(gbk::decode(bytes));
    const auto span = sectionOf(lines, name);
    if (!span)
        return fail(QStringLiteral("%1 的库列表中没有“%2”的段").arg(where, name));
    Section section(lines, span->first, span->second);
    // The new record is every earlier withdrawal plus this one, with the reason trimmed.
    QList<versions::Withdrawal> withdrawn = offer.withdrawn;
    withdrawn.append({version, reason.trimmed()});
    const QString record = versions::formatWithdrawals(withdrawn);
    // The limit applies to the encoded GBK bytes of the whole record, not to the reason alone.
    if (gbk::encode(record).size() > profile::kMaxValueBytes)
        return fail(QStringLiteral("“%1”的撤回记录会超过 254 字节：请缩短撤回原因").arg(name));
    section.set(versions::withdrawnKey(), record);

    // The archives of the new folder: file in OUT -> name in the new folder.
    QHash<QString, QString> renamed;
    result.current = offer.current;
    // Withdrawing the current version takes the first entry of offer.older that is not withdrawn
    // as the replacement; when every older version is withdrawn, the command fails.
    if (version == offer.current) {
        QString replacement;
        for (const QString& older : offer.older) {
            if (!offer.isWithdrawn(older)) {
                replacement = older;
                break;
            }
        }
        if (replacement.isEmpty())
            return fail(QStringLiteral("“%1”没有其他未撤回的版本可以作为当前版本：请先发布修正的版本，"
                                       "再撤回 %2 版")
                            .arg(name, version));
        // The plain dependency and board values belong to the outgoing version; they are kept here
        // so that they can be stored under that version's own keys.
        const QString needsNow = before.value(name, deps::key());
        const QString boardsNow = before.value(name, kBoardsKey);
        section.set(kVersionKey, replacement);
        // The replacement's per-version values move to the plain keys, and its per-version keys
        // are removed, because an empty value deletes the line.
        section.set(deps::key(), versions::valueFor(before, name, deps::key(), replacement));
        section.set(kBoardsKey, versions::valueFor(before, name, kBoardsKey, replacement));
        section.set(versions::keyOf(deps::key(), replacement), QString());
        section.set(versions::keyOf(kBoardsKey, replacement), QString());
        section.set(versions::keyOf(deps::key(), version), needsNow);
        section.set(versions::keyOf(kBoardsKey, version), boardsNow);
        // Drops the replacement, adds the withdrawn version and sorts newest first. Pairs that
        // compareVersions cannot order keep their relative order. Example: older 1.2,1.1
        // withdrawing current 1.3 with replacement 1.2 gives 1.3,1.1.
        QStringList older = offer.older;
        older.removeAll(replacement);
        older.prepend(version);
        std::stable_sort(older.begin(), older.end(), [](const QString& a, const QString& b) {
            const auto order = libraryops::compareVersions(a, b);
            return order && *order > 0;
        });
        section.set(versions::olderKey(), older.join(QLatin1Char(',')));
        renamed.insert(versions::archiveName(name), versions::archiveName(name, version));
        renamed.insert(versions::archiveName(name, replacement), versions::archiveName(name));
        result.current = replacement;
    }
    // Runs after every Section edit because it may insert a line above the section and shift its
    // indices; the number it raises comes from the original bytes.
    raisePublication(lines, versions::publicationNumber(bytes));
    QByteArray fresh;
    for (const QString& line : lines)
        fresh += gbk::encode(line) + "\r\n";
    // Read back as Corvalen reads it before anything is written.
    const catalogue::Catalogue after(fresh);
    const versions::Offer now = versions::offer(after, name);
    if (!now.isWithdrawn(version) || now.current != result.current ||
        versions::publicationNumber(fresh) != versions::publicationNumber(bytes) + 1)
        return fail(QStringLiteral("修改后的 KU.txt 读回后与原意不符，未改动 %1").arg(where));
    // Only problems that are not warnings stop the withdrawal.
    for (const Problem& problem : checkCatalogue(fresh).problems) {
        if (!problem.warning)
            result.errors << problem.text;
    }
    if (!result.errors.isEmpty())
        return result;

    // Recorded from OUT before the swap; the new folder gets only a fresh KU.sha256, so the old
    // signature does not carry over.
    result.hadSignature = QFileInfo::exists(QDir(target).filePath(checksums::kSignatureName));
    QString problem;
    const QString building =
        outfolder::makeBuildingFolder(QFileInfo(target).path(), &problem);
    if (building.isEmpty())
        return fail(problem);
    bool copied = true;
    // Only top-level .zip files are copied; names not in `renamed` stay as they are, and the first
    // failed copy stops the loop.
    for (const QString& file : QDir(target).entryList({QStringLiteral("*.zip")}, QDir::Files)) {
        const QString to = renamed.value(file, file);
        if (!QFile::copy(QDir(target).filePath(file), QDir(building).filePath(to))) {
            result.errors << QStringLiteral("无法复制 %1").arg(QDir::toNativeSeparators(QDir(target).filePath(file)));
            copied = false;
            break;
        }
    }
    QFile written(QDir(building).filePath(QStringLiteral("KU.txt")));
    if (copied && (!written.open(QIODevice::WriteOnly) || written.write(fresh) != fresh.size())) {
        result.errors << QStringLiteral("无法写入 KU.txt：%1").arg(written.errorString());
        copied = false;
    }
    written.close();
    if (copied) {
        if (const QString sums = outfolder::writeChecksums(building); !sums.isEmpty()) {
            result.errors << sums;
            copied = false;
        }
    }
    // On any failure the building folder is deleted and OUT keeps its old content; problem stays
    // empty unless replaceFolder filled it.
    if (!copied || !outfolder::replaceFolder(building, target, &problem)) {
        if (!problem.isEmpty())
            result.errors << problem;
        foldertree::removeTree(building);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace ku
