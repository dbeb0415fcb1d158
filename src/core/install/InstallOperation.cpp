#include "core/install/InstallOperation.h"

#include "core/catalogue/CatalogueParser.h"
#include "core/install/Dependencies.h"
#include "core/catalogue/LibraryFilter.h"
#include "core/catalogue/LibraryInfo.h"
#include "core/catalogue/Limits.h"
#include "core/archive/SafeName.h"
#include "core/net/ServerAddress.h"
#include "core/archive/Unzip.h"
#include "core/catalogue/Versions.h"
#include "core/verify/Checksums.h"
#include "core/classset/InstallRecord.h"
#include "core/host/Holds.h"
#include "core/host/HostPath.h"
#include "core/locallibs/KeptCopies.h"
#include "core/platform/FileSystem.h"
#include "core/settings/ProfileFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSet>

#include <map>
#include <memory>
#include <optional>

namespace install {
namespace {

LibraryResult ended(const QString& name, Step step, const QString& reason)
{
    LibraryResult result;
    result.name = name;
    result.step = step;
    result.reason = reason;
    return result;
}

LibraryResult cancelledAt(const QString& name, Step step, const QString& reason)
{
    LibraryResult result = ended(name, step, reason);
    result.cancelled = true;
    return result;
}

QSet<QString> libraryNames(const catalogue::Catalogue& catalogue)
{
    return QSet<QString>(catalogue.libraries().begin(), catalogue.libraries().end());
}

// The board folder exists; the levels below it ("libraries/ThirdParty") are made when
// missing, as real boards often lack them.
QString prepareThirdParty(const Job& job, QString* error)
{
    const QString board =
        QDir(hostpath::derive(job.hostPath, hostpath::boardsFolder())).filePath(job.board);
    if (!isSafePathComponent(job.board) || !QFileInfo(board).isDir()) {
        *error = QStringLiteral("找不到板卡文件夹 %1").arg(QDir::toNativeSeparators(board));
        return {};
    }
    const QString folder = thirdPartyFolder(job.hostPath, job.board);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        *error = QStringLiteral("无法创建文件夹 %1").arg(folder);
        return {};
    }
    return folder;
}

class Runner
{
public:
    Runner(QNetworkAccessManager& network, const Job& job, const acceptance::Accepted& accepted,
           Questions& questions)
        : m_network(network), m_job(job), m_accepted(accepted), m_questions(questions),
          m_known(libraryNames(accepted.contents())),
          m_graph(job.withDependencies ? deps::Graph::fromCatalogue(accepted.contents())
                                       : deps::Graph())
    {
        // A chosen version needs what that version names.
        for (auto it = m_job.versions.cbegin(); it != m_job.versions.cend(); ++it) {
            if (job.withDependencies && !it.value().isEmpty())
                m_graph.setDependencies(
                    m_graph.spelling(it.key()),
                    versions::valueFor(m_accepted.contents(), it.key(), deps::key(), it.value()));
        }
    }

    // A library with the libraries it needs that the board lacks.
    QList<LibraryResult> group(const QString& name)
    {
        if (const auto refused = check(name))
            return {*refused};
        const QString thirdParty = m_thirdParty;
        const deps::Plan plan = deps::plan(
            m_graph, name, [&](const QString& other) { return isInstalled(thirdParty, other); },
            m_handled);
        if (!plan.cut.isEmpty())
            return {ended(name, Step::Checked,
                          QStringLiteral("【%1】的依赖库列表超过 %2 字节，读到的可能不完整，未安装："
                                         "请联系库作者缩短它")
                              .arg(plan.cut.join(QStringLiteral("、")))
                              .arg(profile::kMaxValueBytes))};
        if (!plan.missing.isEmpty()) {
            QStringList named;
            for (const deps::Plan::Missing& missing : plan.missing)
                named << QStringLiteral("【%1】（%2 需要）").arg(missing.name, missing.neededBy);
            return {ended(
                name, Step::Checked,
                QStringLiteral("依赖库不在库列表中：%1").arg(named.join(QStringLiteral("、"))))};
        }
        const QStringList members = plan.extra + QStringList{name};
        m_handled << members;
        QList<LibraryResult> results;
        // Every question comes before the first byte is downloaded: what cannot be
        // installed here, the board fit, then the one confirmation.
        for (const QString& member : members) {
            std::optional<LibraryResult> refused = member == name ? std::nullopt : check(member);
            if (!refused && !fitsBoard(member, m_thirdParty))
                refused = ended(member, Step::BoardFit, m_boardRefusal);
            if (refused) {
                results << *refused;
                if (member != name)
                    results << dependencyFailed(name, member, *refused);
                return results;
            }
        }
        if (!m_questions.confirmInstall(name, m_job.board, plan.extra))
            return {cancelledAt(name, Step::Confirm, QStringLiteral("已取消安装"))};
        // Everything is downloaded and checked before anything is unpacked.
        for (const QString& member : members) {
            if (std::optional<LibraryResult> failed = fetch(member)) {
                results << *failed;
                if (member != name)
                    results << dependencyFailed(name, member, *failed);
                return results;
            }
        }
        for (const QString& member : members) {
            LibraryResult unpacked = unpack(member);
            results << unpacked;
            if (!unpacked.ok) {
                if (member != name)
                    results << dependencyFailed(name, member, unpacked);
                break;
            }
        }
        return results;
    }

    bool handled(const QString& name) const
    {
        return m_handled.contains(name, Qt::CaseInsensitive);
    }

private:
    static LibraryResult dependencyFailed(const QString& name, const QString& dependency,
                                          const LibraryResult& failure)
    {
        LibraryResult result =
            ended(name, Step::Dependency,
                  QStringLiteral("依赖库【%1】未安装，因此未安装【%2】").arg(dependency, name));
        result.cancelled = failure.cancelled || failure.step == Step::BoardFit;
        return result;
    }

    // The version chosen for a library, or empty for the current one.
    QString chosenVersion(const QString& name) const
    {
        return m_job.versions.value(name.toLower());
    }

    // The archive of the version to install: "<name>.zip" or "<name>@<version>.zip".
    QString archiveOf(const QString& name) const
    {
        return versions::offer(m_accepted.contents(), name).archiveFor(name, chosenVersion(name));
    }

    // What can be refused before any download.
    std::optional<LibraryResult> check(const QString& name)
    {
        if (!m_known.contains(name))
            return ended(name, Step::Checked, QStringLiteral("库列表中没有这个库"));
        const versions::Offer offer = versions::offer(m_accepted.contents(), name);
        const QString chosen = chosenVersion(name);
        if (!chosen.isEmpty() && !offer.offers(chosen))
            return ended(name, Step::Checked,
                         QStringLiteral("库服务器没有【%1】的 %2 版（有：%3）")
                             .arg(name, chosen, offer.all().join(QStringLiteral("、"))));
        if (chosen.isEmpty() && offer.isWithdrawn(offer.current))
            return ended(name, Step::Checked,
                         QStringLiteral("【%1】的 %2 版已被撤回（%3），库服务器没有可安装的版本")
                             .arg(name, offer.current, offer.reasonFor(offer.current)));
        const QString unsafe = unsafeLibraryNameReason(name);
        if (!unsafe.isEmpty())
            return ended(name, Step::Checked,
                         QStringLiteral("库名称不能用作文件夹名（%1）").arg(unsafe));
        QString error;
        m_thirdParty = prepareThirdParty(m_job, &error);
        if (m_thirdParty.isEmpty())
            return ended(name, Step::Checked, error);
        // Said before any download: nothing is fetched in vain, nothing half written.
        if (const QString unwritable = unwritableFolder(); !unwritable.isEmpty())
            return ended(name, Step::Permission, foldertree::noPermissionText(unwritable));
        return std::nullopt;
    }

    // The board's library folder or the download folder when this account cannot write
    // there; empty when both can be written. Asked once per run.
    QString unwritableFolder()
    {
        if (!m_writable) {
            const QString archives = m_job.place.paths.archiveFolder();
            QDir().mkpath(archives);
            m_writable = !foldertree::canWrite(m_thirdParty) ? m_thirdParty
                         : !foldertree::canWrite(archives)   ? archives
                                                             : QString();
        }
        return *m_writable;
    }

    // The SHA-256 of an archive held open when the accepted list vouches for it; nothing
    // otherwise, with why in `wrong`.
    std::optional<QByteArray> checkedDigest(QFile& archive, const QString& fileName,
                                            QString* wrong = nullptr) const
    {
        const QByteArray sha256 = checksums::sha256Of(archive);
        const QString problem = acceptance::checkDigest(m_accepted, fileName, sha256);
        if (wrong)
            *wrong = problem;
        return problem.isEmpty() ? std::optional<QByteArray>(sha256) : std::nullopt;
    }

    // An archive an earlier install left in the download folder that the accepted list
    // vouches for: held open and used as it is, not downloaded again.
    bool heldAlready(const QString& name, const QString& fileName, const QString& archive)
    {
        if (!m_accepted.sums || !m_accepted.sums->contains(fileName) || !QFileInfo(archive).isFile())
            return false;
        auto held = std::make_unique<QFile>(archive);
        if (!held->open(QIODevice::ReadOnly))
            return false;
        const std::optional<QByteArray> sha256 = checkedDigest(*held, fileName);
        if (!sha256)
            return false;
        hold(name, std::move(held), *sha256);
        return true;
    }

    // Download and check of one archive; nothing when it is ready to unpack.
    std::optional<LibraryResult> fetch(const QString& name)
    {
        const QString fileName = archiveOf(name);
        const QString archive = QDir(m_job.place.paths.archiveFolder()).filePath(fileName);
        if (heldAlready(name, fileName, archive))
            return std::nullopt;
        const Downloaded got = downloadChecked(
            m_network, m_job.place, m_accepted, fileName,
            [&](http::Transfer& transfer) { return m_questions.download(transfer, name); });
        if (got.transfer.cancelled())
            return cancelledAt(name, Step::Download, QStringLiteral("已取消下载"));
        if (got.transfer.code == http::kVerifyError) {
            LibraryResult refused =
                ended(name, Step::Verify,
                      got.transfer.errorText +
                          (got.triedSeveral ? QStringLiteral("（%1）").arg(got.address) : QString()));
            refused.address = got.address;
            return refused;
        }
        if (!got.transfer.ok) {
            const QString certificate = http::certificateProblem(got.transfer);
            LibraryResult failed = ended(
                name, Step::Download,
                QStringLiteral("下载失败，") + http::errorLine(got.transfer) +
                    (got.triedSeveral ? QStringLiteral("，地址：%1").arg(got.address) : QString()) +
                    (certificate.isEmpty() ? QString() : QLatin1Char('\n') + certificate));
            failed.transfer = got.transfer;
            failed.address = got.address;
            return failed;
        }
        // Held open from here to the unpack, which reads exactly the bytes checked,
        // whatever another run meanwhile puts under that name.
        auto checked = std::make_unique<QFile>(archive);
        if (!checked->open(QIODevice::ReadOnly))
            return ended(name, Step::Verify,
                         QStringLiteral("无法读取 %1：%2")
                             .arg(QDir::toNativeSeparators(archive), checked->errorString()));
        // The file the download wrote and checked as its bytes arrived needs no second
        // reading; one another run put there since is checked here.
        QByteArray sha256 = got.transfer.sha256;
        const QByteArray identity = platform::fileIdentity(*checked);
        if (identity.isEmpty() || identity != got.transfer.fileIdentity) {
            QString wrong;
            const std::optional<QByteArray> other = checkedDigest(*checked, fileName, &wrong);
            if (!other) {
                checked.reset();
                QFile::remove(archive); // never unpacked and never kept
                return ended(name, Step::Verify, wrong);
            }
            sha256 = *other;
        }
        hold(name, std::move(checked), sha256);
        return std::nullopt;
    }

    void hold(const QString& name, std::unique_ptr<QFile> file, const QByteArray& sha256)
    {
        const qint64 size = file->size();
        const QDateTime modified = file->fileTime(QFileDevice::FileModificationTime);
        m_checked[name.toLower()] = {std::move(file), sha256, size, modified};
    }

    LibraryResult unpack(const QString& name)
    {
        const auto held = m_checked.find(name.toLower());
        if (held == m_checked.end())
            return ended(name, Step::Verify, QStringLiteral("压缩包未经校验"));
        const std::unique_ptr<QFile> archive = std::move(held->second.file);
        const QByteArray archiveSum = held->second.sha256;
        const qint64 checkedSize = held->second.size;
        const QDateTime checkedTime = held->second.modified;
        m_checked.erase(held);

        unzip::Options options;
        options.libraryName = name;
        options.progress = m_questions.unpacking(name);
        // Unpacked from the file held open since it was checked: another run replacing the
        // file by its name does not touch these bytes, and no run writes inside one. A file
        // written to in place since (its size or time changed) is checked again.
        if (archive->size() != checkedSize ||
            archive->fileTime(QFileDevice::FileModificationTime) != checkedTime) {
            if (const QString wrong = acceptance::checkArchive(m_accepted, archiveOf(name), *archive);
                !wrong.isEmpty()) {
                archive->close(); // Windows deletes no file that is open
                QFile::remove(archive->fileName());
                return ended(name, Step::Verify, wrong);
            }
        }
        // The version an update replaces is kept for a rollback.
        options.keepReplaced = [this, &name](const QString& old) {
            return keptcopies::keep({m_job.place.paths, m_thirdParty, m_job.board}, name, old);
        };
        const unzip::Result unpacked = unzip::unzipDevice(*archive, m_thirdParty, options);
        if (unpacked.cancelled)
            return cancelledAt(name, Step::Unpack, QStringLiteral("已取消安装，原有的文件未改动"));
        if (!unpacked.ok)
            return ended(name, Step::Unpack, unpacked.error);
        LibraryResult done = ended(name, Step::Done, {});
        done.ok = true;
        done.version = libraryops::installedVersion(m_thirdParty, name).value_or(QString());
        // What was installed, file by file, to tell later changes from it; the files just
        // unpacked were hashed as they were written.
        QHash<QString, QByteArray> unpackedSums;
        const QString top = name + QLatin1Char('/');
        for (auto it = unpacked.written.cbegin(); it != unpacked.written.cend(); ++it) {
            if (it.key().startsWith(top))
                unpackedSums.insert(it.key().mid(top.size()), it.value());
        }
        done.notRecorded = installrecord::write(m_thirdParty, name, done.version, archiveSum,
                                                unpackedSums);
        // A version other than the current one stays until the user lifts the hold: the
        // next 全部更新 must not undo the choice. Installing the current one lifts it.
        const QString chosen = chosenVersion(name);
        const QString current = m_accepted.contents().value(name, QStringLiteral("库版本"));
        const QString hold = !chosen.isEmpty() && chosen != current ? chosen : QString();
        if (!hold.isEmpty() || !holds::heldVersion(holds::read(m_thirdParty), name).isEmpty()) {
            if (holds::set(m_thirdParty, name, hold, &done.holdProblem))
                done.heldAt = hold;
        }
        if (!unpacked.notKept.isEmpty())
            done.notKept = QStringLiteral("已安装【%1】，但无法保留被替换的旧版本（%2），因此不能回退")
                               .arg(name, unpacked.notKept);
        return done;
    }

    // The catalogue's 适用板卡 names the board, or the library is already installed there
    // (an update is no new decision), or the user says to go on.
    bool fitsBoard(const QString& name, const QString& thirdParty)
    {
        const QString boards = versions::valueFor(m_accepted.contents(), name,
                                                  QStringLiteral("适用板卡"), chosenVersion(name));
        if (libraryfilter::fitsBoard(boards, m_job.board) || isInstalled(thirdParty, name))
            return true;
        if (m_questions.installDespiteBoard(name, boards, m_job.board))
            return true;
        m_boardRefusal =
            QStringLiteral("该库的适用板卡为【%1】，与当前板卡【%2】不符").arg(boards, m_job.board);
        return false;
    }

    QNetworkAccessManager& m_network;
    // The run's own copies, taken when it starts: a catalogue fetched meanwhile does not
    // change the list its archives are checked against.
    const Job m_job;
    const acceptance::Accepted m_accepted;
    Questions& m_questions;
    const QSet<QString> m_known;
    deps::Graph m_graph; // with the needs of chosen versions
    QString m_thirdParty;
    QStringList m_handled; // libraries this run has started
    std::optional<QString> m_writable; // unwritableFolder(), once known
    // Archives checked and held open until they are unpacked, by lower-case name, with
    // their SHA-256.
    struct Checked
    {
        std::unique_ptr<QFile> file;
        QByteArray sha256;
        qint64 size = 0;    // when checked: a write in place shows in these
        QDateTime modified;
    };
    std::map<QString, Checked> m_checked;
    QString m_boardRefusal;
};

} // namespace

Downloaded downloadChecked(QNetworkAccessManager& network, const libraryops::Place& place,
                           const acceptance::Accepted& accepted, const QString& fileName,
                           const std::function<http::Result(http::Transfer&)>& run)
{
    const QString archive = QDir(place.paths.archiveFolder()).filePath(fileName);
    // Checked before it replaces the archive a run may have kept.
    http::Options options = place.options;
    // Its own copy: the download checks against the list it started with.
    options.verify = [accepted, fileName](const QString&, const QByteArray& sha256) {
        return acceptance::checkDigest(accepted, fileName, sha256);
    };
    Downloaded got;
    const QStringList bases = QStringList{place.serverBase} + place.mirrors;
    got.triedSeveral = bases.size() > 1;
    for (const QString& base : bases) {
        http::Transfer transfer(network, server::fileUrl(base, fileName), archive, options);
        got.transfer = run(transfer);
        got.address = base;
        const int code = got.transfer.code;
        const bool elsewhere = code == 404 || code == 410 || code == http::kVerifyError ||
                               code == -static_cast<int>(QNetworkReply::ContentNotFoundError);
        if (got.transfer.ok || !elsewhere)
            break;
    }
    return got;
}

QString LibraryResult::reasonCode() const
{
    if (ok)
        return {};
    if (cancelled && step != Step::Confirm && step != Step::BoardFit)
        return QStringLiteral("cancelled");
    switch (step) {
    case Step::Confirm:
        return QStringLiteral("declined");
    case Step::BoardFit:
        return QStringLiteral("board-mismatch");
    case Step::Checked:
        return QStringLiteral("not-installable");
    case Step::Permission:
        return QStringLiteral("no-permission");
    case Step::Dependency:
        return QStringLiteral("dependency-failed");
    case Step::Download:
        return QStringLiteral("download-failed");
    case Step::Verify:
        return QStringLiteral("checksum-mismatch");
    case Step::Unpack:
        return QStringLiteral("unpack-failed");
    case Step::Done:
        break;
    }
    return QStringLiteral("failed");
}

QString thirdPartyFolder(const QString& hostPath, const QString& board)
{
    return hostpath::derive(hostPath, hostpath::thirdPartyFolder(board));
}

bool isInstalled(const QString& thirdParty, const QString& library)
{
    return libraryops::installedVersion(thirdParty, library).has_value();
}

QList<LibraryResult> run(QNetworkAccessManager& network, const Job& job,
                         const acceptance::Accepted& accepted, Questions& questions)
{
    Runner runner(network, job, accepted, questions);
    QList<LibraryResult> results;
    for (int i = 0; i < job.names.size(); ++i) {
        if (runner.handled(job.names[i]))
            continue; // installed with a library before it
        if (!questions.starting(i, int(job.names.size()), job.names[i]))
            break;
        results.append(runner.group(job.names[i]));
    }
    return results;
}

} // namespace install
