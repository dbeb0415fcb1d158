#include "catalogue/LibraryInfoPanel.h"

#include "catalogue/Dependencies.h"
#include "catalogue/LibraryInfo.h"
#include "catalogue/LibraryListModel.h"
#include "catalogue/LibraryOps.h"
#include "catalogue/Limits.h"
#include "catalogue/SafeName.h"
#include "host/HostLocation.h"
#include "host/HostPath.h"
#include "locallibs/KeptCopies.h"
#include "mainwindow/WindowState.h"
#include "platform/WindowLayout.h"
#include "settings/ProfileFile.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QByteArray readAll(const QString& path, qint64 limit)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(limit) : QByteArray();
}

QString currentText(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item ? item->text() : QString();
}

} // namespace

void LibraryInfoPanel::List2_Click()
{
    m_form.Frame7->setTitle(QStringLiteral("网络库信息"));
    m_form.selectedLibrary = m_form.List2->currentName().value_or(QString());
    ShowLibraryInfo();
}

void LibraryInfoPanel::List3_Click()
{
    m_form.Frame7->setTitle(QStringLiteral("本地库信息"));
    m_form.selectedLibrary = currentText(m_form.List3);
    ShowLibraryInfo();
}

void LibraryInfoPanel::ShowLibraryInfo()
{
    const QString& library = m_form.selectedLibrary;
    m_form.Text11->show();
    // The catalogue this run accepted, in memory: the cache on disk may be another run's.
    const QByteArray& catalogue = m_form.accepted.catalogue;
    const QStringList listed = profile::readValues(catalogue, library, libinfo::catalogueKeys());
    const QString board = m_form.Combo2->currentText();
    const QString thirdParty = board.isEmpty() || !m_form.host().hasValidPath()
                                   ? QString()
                                   : m_form.host().derived(hostpath::thirdPartyFolder(board));
    const QString readme = m_form.host().derived(hostpath::thirdPartyFolder(board)
                                                 << library << QStringLiteral("readme.txt"));
    const QStringList installed = profile::readValues(readAll(readme, limits::kMaxReadmeBytes),
                                                      library, libinfo::readmeKeys());
    // Each library it needs, with its status in the chosen board.
    QList<QPair<QString, QString>> needed;
    const QString versionKey = QStringLiteral("库版本");
    for (const QString& name :
         deps::split(listed.value(libinfo::catalogueKeys().indexOf(deps::key())))) {
        QString status;
        if (!thirdParty.isEmpty()) {
            const QHash<QString, QStringList> section{
                {name.toLower(), {profile::readValue(catalogue, name, versionKey)}}};
            status = libraryops::statusText(
                libraryops::entries({name}, section, 0, thirdParty).value(0).status);
        }
        needed.append({name, status});
    }

    const libinfo::Panel panel =
        libinfo::compose(library, listed, installed, libinfo::dependencyLine(needed));
    m_form.Text11->setPlainText(panel.text);
    m_form.Command13->setVisible(panel.install);
    m_form.Command19->setVisible(panel.update);
    m_form.Command6->setVisible(panel.reinstall);
    for (QPushButton* opener : {m_form.Command101, m_form.Command102, m_form.Command200,
                                m_form.Command201, m_form.Command202})
        opener->setVisible(panel.openers);
    // 卸载: only for a library the chosen board has.
    const QString folder =
        m_form.host().derived(hostpath::thirdPartyFolder(m_form.Combo2->currentText()) << library);
    m_form.Uninstall->setVisible(!m_form.Combo2->currentText().isEmpty() &&
                                 m_form.host().hasValidPath() && isSafeLibraryName(library) &&
                                 QFileInfo(folder).isDir());
    // 回退到 X: a version an update replaced is kept for this board; the text makes room.
    const QList<keptcopies::Copy> kept = thirdParty.isEmpty()
                                             ? QList<keptcopies::Copy>()
                                             : keptcopies::list(m_form.paths(), board, library);
    if (!kept.isEmpty()) {
        const QString caption = QStringLiteral("回退到 %1").arg(kept.first().version);
        m_form.Rollback->setText(caption);
        m_form.Rollback->setAccessibleName(caption);
    }
    m_form.Rollback->setVisible(!kept.isEmpty());
    place(m_form.Text11, 120, 360, 5055, kept.isEmpty() ? 2775 : 2235);
}
