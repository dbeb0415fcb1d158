/*
 * Reads, writes and checks class sets against the libraries installed on a board, and plans how to
 * make the board match. parse turns text into entries plus per-line errors, while fromBoard,
 * format and writeIntoKit go the other way. check gives one Finding per set entry, then one per
 * extra library. planSync turns those findings, the source's catalogue and its checksums into a
 * plan. The installs it lists run elsewhere, after which finishSync restores kept copies, prunes
 * and holds versions. Library names are compared case-insensitively throughout.
 */
#include "core/classset/ClassSet.h"

#include "core/catalogue/Versions.h"
#include "core/classset/InstallRecord.h"
#include "core/host/Folders.h"
#include "core/host/Holds.h"
#include "core/jobs/Parallel.h"
#include "core/locallibs/LibraryRemoval.h"
#include "core/settings/AtomicWrite.h"
#include "core/settings/TextCodec.h"

#include <QDir>
#include <QFile>

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace classset {
namespace {

// A byte order mark means UTF-8. Otherwise strict UTF-8 is tried first, and any invalid sequence
// falls back to decoding the whole text as GBK.
QString decode(const QByteArray& bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(body.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return gbk::decode(body);
}

bool isSha256(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return hex.match(text).hasMatch();
}

} // namespace

Set parse(const QByteArray& bytes)
{
    Set set;
    QSet<QString> seen;
    const QStringList lines = decode(bytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // The colon after the marker may be ASCII or full-width, and the board is the first run of
    // non-blank characters after it. Only the first comment line that matches sets the board.
    static const QRegularExpression boardNamed(QStringLiteral("板卡[：:]?\\s*(\\S+)"));
    for (int i = 0; i < lines.size(); ++i) {
        // Line numbers are 1-based and count blank lines, so error messages point at the real
        // line.
        const int number = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            const auto named = boardNamed.match(line);
            if (set.board.isEmpty() && named.hasMatch())
                set.board = named.captured(1);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Catches both a line without "=" and a line with nothing before it.
        if (eq <= 0) {
            set.errors << QStringLiteral("第 %1 行：应写成“库名 = 版本”：%2").arg(number).arg(line);
            continue;
        }
        Entry entry;
        entry.line = number;
        entry.name = line.left(eq).trimmed();
        // What follows "=" splits on whitespace: the first word is the version, an optional second
        // word is the checksum (the "sha256:" prefix may be omitted, in any case), and a third
        // word is an error.
        QStringList rest = line.mid(eq + 1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        entry.version = rest.value(0);
        if (entry.version.isEmpty()) {
            set.errors << QStringLiteral("第 %1 行：“%2”缺少版本").arg(number).arg(entry.name);
            continue;
        }
        if (rest.size() > 1) {
            QString sum = rest[1];
            if (sum.startsWith(QLatin1String("sha256:"), Qt::CaseInsensitive))
                sum = sum.mid(7);
            if (!isSha256(sum) || rest.size() > 2) {
                set.errors << QStringLiteral("第 %1 行：“%2”后面应是 sha256:校验值：%3")
                                  .arg(number)
                                  .arg(entry.version, line);
                continue;
            }
            // Stored in lower case so it compares equal to the same checksum written in upper
            // case.
            entry.sha256 = sum.toLower().toLatin1();
        }
        // Duplicates are compared case-insensitively. The first line is kept and each later one is
        // reported.
        if (seen.contains(entry.name.toLower())) {
            set.errors << QStringLiteral("第 %1 行：“%2”写了不止一次").arg(number).arg(entry.name);
            continue;
        }
        seen.insert(entry.name.toLower());
        set.entries << entry;
    }
    return set;
}

QByteArray format(const QString& board, const QList<Entry>& entries)
{
    // The header's comment line puts the board name where parse's board pattern finds it again,
    // and the byte order mark and CR LF keep the file readable as UTF-8 by parse.
    QString text = QStringLiteral("# Corvalen 课堂清单：板卡 %1\r\n"
                                  "# 每行一个库：库名 = 版本  sha256:安装时压缩包的校验值（可省略）\r\n")
                       .arg(board);
    for (const Entry& entry : entries) {
        text += entry.name + QStringLiteral(" = ") + entry.version;
        if (!entry.sha256.isEmpty())
            text += QStringLiteral("  sha256:") + QString::fromLatin1(entry.sha256);
        text += QStringLiteral("\r\n");
    }
    return "\xEF\xBB\xBF" + text.toUtf8();
}

QList<Entry> fromBoard(const QString& thirdParty)
{
    QList<Entry> entries;
    const libraryops::Installed installed = libraryops::Installed::read(thirdParty);
    // Only folders with a known version are listed. A checksum is included only when the install
    // record is for that same version.
    for (const QString& name : installed.folders) {
        const auto version = installed.versions.constFind(name);
        if (version == installed.versions.cend())
            continue; // a folder that is no library
        Entry entry;
        entry.name = name;
        entry.version = *version;
        if (const auto record = installrecord::read(thirdParty, name);
            record && record->version == entry.version)
            entry.sha256 = record->archiveSha256;
        entries << entry;
    }
    return entries;
}

QString fileName(const QString& board)
{
    return QStringLiteral("课堂清单-%1.txt").arg(board);
}

QString writeIntoKit(const QString& kitFolder, const QString& board, const QString& thirdParty,
                     bool* changed)
{
    const QString path = QDir(kitFolder).filePath(fileName(board));
    const QByteArray text = format(board, fromBoard(thirdParty));
    *changed = false;
    QFile existing(path);
    // Reading one byte more than the new text means a longer existing file that merely starts with
    // the same text does not count as unchanged.
    if (existing.open(QIODevice::ReadOnly) && existing.read(text.size() + 1) == text)
        return {};
    existing.close();
    if (!writeFileAtomically(path, text))
        return QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(path));
    *changed = true;
    return {};
}

QString Finding::text() const
{
    switch (kind) {
    case Kind::Same:
        return detail.isEmpty() ? QStringLiteral("一致")
                                : QStringLiteral("一致（%1）").arg(detail);
    case Kind::Missing:
        return QStringLiteral("缺少 %1").arg(wanted);
    case Kind::OtherVersion:
        return QStringLiteral("版本不同（本机 %1，清单 %2）").arg(installed, wanted);
    case Kind::Modified:
        return QStringLiteral("文件被修改（%1）").arg(detail);
    case Kind::Extra:
        break;
    }
    return QStringLiteral("多余（本机 %1）").arg(installed);
}

QString Finding::word() const
{
    switch (kind) {
    case Kind::Same:
        return QStringLiteral("same");
    case Kind::Missing:
        return QStringLiteral("missing");
    case Kind::OtherVersion:
        return QStringLiteral("other-version");
    case Kind::Modified:
        return QStringLiteral("modified");
    case Kind::Extra:
        break;
    }
    return QStringLiteral("extra");
}

// Each entry's Finding starts as Same and is then decided in this order: missing folder, different
// version, no usable record (stays Same with a note), checksum mismatch, then file drift against
// the record. Extras follow in the board's folder order, skipping folders without a version.
QList<Finding> check(const Set& set, const QString& thirdParty)
{
    QList<Finding> findings;
    const libraryops::Installed installed = libraryops::Installed::read(thirdParty);
    QHash<QString, QString> byLower; // lower-case name -> folder
    for (auto it = installed.versions.cbegin(); it != installed.versions.cend(); ++it)
        byLower.insert(it.key().toLower(), it.key());
    QSet<QString> named;
    for (const Entry& entry : set.entries)
        named.insert(entry.name.toLower());
    // Each library is read and compared with its record on its own, on all cores.
    std::vector<Finding> each(size_t(set.entries.size()));
    jobs::forEachParallel(int(set.entries.size()), [&](int i) {
        const Entry& entry = set.entries[i];
        Finding& finding = each[size_t(i)];
        finding.name = entry.name;
        finding.wanted = entry.version;
        const QString folder = byLower.value(entry.name.toLower());
        if (folder.isEmpty()) {
            finding.kind = Kind::Missing;
            return;
        }
        finding.installed = installed.versions.value(folder);
        const auto record = installrecord::read(thirdParty, folder);
        if (finding.installed != entry.version) {
            finding.kind = Kind::OtherVersion;
        } else if (!record || record->version != finding.installed) {
            finding.detail = QStringLiteral("未记录文件，无法检查是否被修改");
        } else if (!entry.sha256.isEmpty() && !record->archiveSha256.isEmpty() &&
                   entry.sha256 != record->archiveSha256) {
            finding.kind = Kind::Modified;
            finding.detail = QStringLiteral("安装自与清单不同的压缩包");
        } else if (const installrecord::Drift drift = installrecord::compare(thirdParty, folder, *record);
                   drift.any()) {
            finding.kind = Kind::Modified;
            finding.detail = drift.text();
        }
    });
    findings = QList<Finding>(each.begin(), each.end());
    for (const QString& folder : installed.folders) {
        const auto version = installed.versions.constFind(folder);
        if (version == installed.versions.cend() || named.contains(folder.toLower()))
            continue;
        Finding extra;
        extra.name = folder;
        extra.kind = Kind::Extra;
        extra.installed = *version;
        findings << extra;
    }
    return findings;
}

bool restored(const QList<Finding>& findings)
{
    // Unlike matches, Extra is tolerated. An empty list counts as restored, and as matching.
    return std::all_of(findings.begin(), findings.end(), [](const Finding& f) {
        return f.kind == Kind::Same || f.kind == Kind::Extra;
    });
}

bool needsSource(const QList<Finding>& findings)
{
    // Same and Extra need nothing from the source, so only the other three kinds make it needed.
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) {
        return f.kind == Kind::Missing || f.kind == Kind::OtherVersion || f.kind == Kind::Modified;
    });
}

namespace {

// A copy the board kept of `version` that is whole and came from the set's archive.
std::optional<keptcopies::Copy> keptCopyOf(const keptcopies::Owner* kept, const QString& name,
                                           const QString& version, const QByteArray& sum)
{
    // With no owner of kept copies, nothing can be restored from them.
    if (!kept)
        return std::nullopt;
    for (const keptcopies::Copy& copy : keptcopies::list(*kept, name)) {
        if (copy.version != version)
            continue;
        const auto intact = keptcopies::intactRecord(copy);
        // The first copy of the version whose files are intact wins. With a set checksum, its
        // archive checksum must equal it as well.
        if (intact && (sum.isEmpty() || intact->archiveSha256 == sum))
            return copy;
    }
    return std::nullopt;
}

// "安装\tLed\t1.0", "改版本\t舵机\t2.0 → 1.0", "重装\tLed\t1.0（…）"; from a kept copy
// "从保留的副本恢复\t…" and the others marked "保留的副本".
QString stepText(const Finding& f, const QString& name, bool fromKept)
{
    // planSync passes only Missing, OtherVersion and Modified, so default covers Modified.
    switch (f.kind) {
    case Kind::Missing:
        return (fromKept ? QStringLiteral("从保留的副本恢复\t%1\t%2") : QStringLiteral("安装\t%1\t%2"))
            .arg(name, f.wanted);
    case Kind::OtherVersion:
        return QStringLiteral("改版本\t%1\t%2 → %3").arg(name, f.installed, f.wanted) +
               (fromKept ? QStringLiteral("（保留的副本）") : QString());
    default:
        return QStringLiteral("重装\t%1\t%2（%3%4）")
            .arg(name, f.wanted, f.detail, fromKept ? QStringLiteral("；保留的副本") : QString());
    }
}

} // namespace

SyncPlan planSync(const Set& set, const QList<Finding>& findings,
                  const catalogue::Catalogue& catalogue,
                  const std::optional<checksums::List>& sums, bool prune,
                  const keptcopies::Owner* kept)
{
    // For each library the plan either installs it from the source, restores it from a kept copy,
    // or records a problem. Extras are pruned only with `prune`. Example: wanted 1.0 while the
    // catalogue's current version is 2.0 gives archive "<name>@1.0.zip".
    SyncPlan plan;
    // A set written by hand may spell a name in another case: the catalogue's spelling is
    // what the install goes by.
    QHash<QString, QString> spelling;
    // When the catalogue lists a name twice in different cases, the first spelling wins.
    for (const QString& name : catalogue.libraries()) {
        if (!spelling.contains(name.toLower()))
            spelling.insert(name.toLower(), name); // of names listed twice the first counts
    }
    QHash<QString, QByteArray> wantedSums;
    for (const Entry& entry : set.entries)
        wantedSums.insert(entry.name.toLower(), entry.sha256);
    for (const Finding& f : findings) {
        if (f.kind == Kind::Same)
            continue;
        if (f.kind == Kind::Extra) {
            if (prune) {
                plan.prune << f.name;
                plan.steps << QStringLiteral("移到回收站\t%1\t%2").arg(f.name, f.installed);
            }
            continue;
        }
        // What the source must supply, checked before anything changes.
        const versions::Offer offer = versions::offer(catalogue, f.name);
        const QString archive = offer.archiveFor(f.name, f.wanted);
        const QByteArray sum = wantedSums.value(f.name.toLower());
        const bool sourceHasIt = offer.offers(f.wanted);
        // Without a checksum list, or without this archive in it, the checksums are not taken to
        // differ.
        const bool sumDiffers = !sum.isEmpty() && sums && sums->contains(archive) &&
                                sums->sha256.value(archive) != sum;
        if (!sourceHasIt || sumDiffers) {
            // A kept copy is preferred whenever the source cannot supply the set's exact archive.
            // It is keyed by the set's spelling of the name.
            if (const auto copy = keptCopyOf(kept, f.name, f.wanted, sum)) {
                plan.fromKept.insert(f.name, *copy);
                plan.steps << stepText(f, f.name, true);
            } else if (!sourceHasIt) {
                plan.problems << QStringLiteral("%1\t来源没有 %2 版（有：%3）")
                                     .arg(f.name, f.wanted,
                                          offer.all().isEmpty() ? QStringLiteral("无")
                                                                : offer.all().join(QStringLiteral("、")));
            } else {
                plan.problems << QStringLiteral("%1\t清单中 %2 版的校验值与来源的 %3 不同")
                                     .arg(f.name, f.wanted, archive);
            }
            continue;
        }
        // The install uses the catalogue's spelling, but `versions` is keyed in lower case, so
        // lookups into it must lower-case the name.
        const QString name = spelling.value(f.name.toLower(), f.name);
        plan.install << name;
        plan.versions.insert(f.name.toLower(), f.wanted);
        plan.steps << stepText(f, name, false);
    }
    return plan;
}

QList<SyncFailure> finishSync(const Set& set, const SyncPlan& plan,
                              const keptcopies::Owner& owner)
{
    QList<SyncFailure> failed;
    // Kept copies are put back first, then extras are moved away, and holds come last, so restored
    // versions are held too. A failure is recorded and the loop goes on.
    for (auto it = plan.fromKept.cbegin(); it != plan.fromKept.cend(); ++it) {
        const keptcopies::Rollback put = keptcopies::restore(owner, it.key(), it.value());
        if (!put.ok)
            failed.append({it.key(), put.error});
    }
    for (const QString& name : plan.prune) {
        const libraryremoval::Result removed =
            libraryremoval::remove(owner.thirdParty, name, owner.paths.recycleFolder());
        if (!removed.ok)
            failed.append({name, removed.error});
    }
    holdAtSetVersions(set, owner.thirdParty);
    return failed;
}

void holdAtSetVersions(const Set& set, const QString& thirdParty)
{
    for (const Entry& entry : set.entries) {
        // Only a library that is now at the set's version gets held, so a failed install or
        // restore leaves that library unheld.
        if (libraryops::installedVersion(thirdParty, entry.name).value_or(QString()) == entry.version)
            holds::set(thirdParty, entry.name, entry.version);
    }
}

bool matches(const QList<Finding>& findings)
{
    // Stricter than restored: an extra library already makes this false.
    return std::all_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.kind == Kind::Same; });
}

} // namespace classset
