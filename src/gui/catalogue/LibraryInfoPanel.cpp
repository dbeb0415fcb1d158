#include "catalogue/LibraryInfoPanel.h"

#include "catalogue/LibraryInfo.h"
#include "catalogue/Limits.h"
#include "catalogue/SafeName.h"
#include "host/HostLocation.h"
#include "host/HostPath.h"
#include "mainwindow/Form1.h"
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
    m_form.selectedLibrary = currentText(m_form.List2);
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
    const QStringList listed = profile::readValues(
        readAll(m_form.paths().catalogueCache(), limits::kMaxCatalogueBytes + 2), library,
        libinfo::catalogueKeys());
    const QString readme =
        m_form.host().derived(hostpath::thirdPartyFolder(m_form.Combo2->currentText())
                              << library << QStringLiteral("readme.txt"));
    const QStringList installed = profile::readValues(readAll(readme, limits::kMaxReadmeBytes),
                                                      library, libinfo::readmeKeys());

    const libinfo::Panel panel = libinfo::compose(library, listed, installed);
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
}
