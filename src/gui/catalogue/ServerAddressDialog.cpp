/*
 * A dialog for editing the ordered list of library server addresses (web addresses or folders)
 * kept in the settings under keys::kKuDizhi. Rows load from the setting, can be edited in place,
 * added, removed and reordered, then saved back after validation. 检查 fetches KU.txt from every
 * non-blank row at the same time; m_checks owns each transfer until the next round, and each
 * answer is written into its row if that row still exists. A successful save emits saved() before
 * the dialog accepts.
 */
#include "gui/catalogue/ServerAddressDialog.h"

#include "core/catalogue/Catalogue.h"
#include "core/catalogue/CatalogueParser.h"
#include "core/net/HttpTransfer.h"
#include "core/net/ServerAddress.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/OpenFileDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& caption, const QString& name, QWidget* parent)
{
    // The caption doubles as the accessible name, and the object name lets each button be found by
    // name.
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(caption);
    return b;
}

// What one address answered, for its row.
QString verdict(const QUrl& url, const http::Result& result)
{
    // On failure, a folder's own missing-file message is preferred over the generic HTTP error
    // line.
    if (!result.ok) {
        const QString missing = server::missingInFolder(url);
        return QStringLiteral("不可用：") +
               (missing.isEmpty() ? http::errorLine(result) : missing);
    }
    if (!catalogue::looksLikeCatalogue(result.body))
        return QStringLiteral("不可用：不是库列表");
    // An answer that passes the check is parsed fully, only to count its libraries.
    return QStringLiteral("可用：%1 个库").arg(catalogue::Catalogue(result.body).libraries().size());
}

} // namespace

ServerAddressDialog::ServerAddressDialog(Settings settings, QNetworkAccessManager& network,
                                         QWidget* parent)
    : QDialog(parent), m_settings(std::move(settings)), m_network(network)
{
    setWindowTitle(QStringLiteral("库服务器地址"));
    setObjectName(QStringLiteral("ServerAddressDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("按顺序询问：先用第一个能提供库列表的地址。"
                                           "可以是网址，也可以是文件夹（如 U 盘上的离线库包）。"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    m_rows = new QTreeWidget(this);
    m_rows->setObjectName(QStringLiteral("Addresses"));
    m_rows->setAccessibleName(QStringLiteral("库服务器地址"));
    m_rows->setColumnCount(2);
    m_rows->setHeaderLabels({QStringLiteral("地址"), QStringLiteral("检查结果")});
    m_rows->setRootIsDecorated(false);
    m_rows->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_rows->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(m_rows);

    auto* row = new QHBoxLayout;
    QPushButton* add = button(QStringLiteral("添加地址"), QStringLiteral("AddAddress"), this);
    QPushButton* folder = button(QStringLiteral("添加文件夹…"), QStringLiteral("AddFolder"), this);
    QPushButton* remove = button(QStringLiteral("删除"), QStringLiteral("RemoveAddress"), this);
    QPushButton* up = button(QStringLiteral("上移"), QStringLiteral("MoveUp"), this);
    QPushButton* down = button(QStringLiteral("下移"), QStringLiteral("MoveDown"), this);
    QPushButton* check = button(QStringLiteral("检查"), QStringLiteral("CheckAddresses"), this);
    for (QPushButton* b : {add, folder, remove, up, down, check})
        row->addWidget(b);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = button(QStringLiteral("保存"), QStringLiteral("SaveAddresses"), this);
    QPushButton* cancel = button(QStringLiteral("取消"), QStringLiteral("CancelAddresses"), this);
    buttons->addButton(save, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(add, &QPushButton::clicked, this, &ServerAddressDialog::addAddress);
    connect(folder, &QPushButton::clicked, this, &ServerAddressDialog::addFolder);
    connect(remove, &QPushButton::clicked, this, &ServerAddressDialog::removeCurrent);
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(check, &QPushButton::clicked, this, &ServerAddressDialog::checkAll);
    connect(save, &QPushButton::clicked, this, [this] {
        if (this->save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The stored setting is split into entries, one row each, in their saved order.
    for (const QString& address : server::settingEntries(m_settings.read(keys::kKuDizhi)))
        addRow(address);
    resize(640, 360);
}

ServerAddressDialog::~ServerAddressDialog() = default;

void ServerAddressDialog::addRow(const QString& address)
{
    auto* item = new QTreeWidgetItem(m_rows, {address, QString()});
    // Rows are editable in place. Each new row becomes current, which addAddress relies on to open
    // its editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_rows->setCurrentItem(item);
}

QStringList ServerAddressDialog::addresses() const
{
    QStringList found;
    for (int i = 0; i < m_rows->topLevelItemCount(); ++i)
        found << m_rows->topLevelItem(i)->text(0).trimmed();
    return found;
}

void ServerAddressDialog::addAddress()
{
    addRow(QStringLiteral("http://"));
    m_rows->editItem(m_rows->currentItem(), 0);
}

void ServerAddressDialog::addFolder()
{
    const std::optional<QString> folder = platform::OpenFileDialog::chooseFolder(
        this, QString(), QStringLiteral("选择离线库包所在的文件夹（如 U 盘）"));
    if (!folder)
        return;
    QString path = QDir::toNativeSeparators(*folder);
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    addRow(path);
}

void ServerAddressDialog::removeCurrent()
{
    // With no current row, delete receives a null pointer and does nothing.
    delete m_rows->currentItem();
}

void ServerAddressDialog::moveCurrent(int by)
{
    QTreeWidgetItem* item = m_rows->currentItem();
    if (!item)
        return;
    const int from = m_rows->indexOfTopLevelItem(item);
    const int to = from + by;
    // A move past either end is ignored. For example, the top row moved by -1 gives a target of -1
    // and stays where it is.
    if (to < 0 || to >= m_rows->topLevelItemCount())
        return;
    m_rows->takeTopLevelItem(from);
    m_rows->insertTopLevelItem(to, item);
    m_rows->setCurrentItem(item);
}

void ServerAddressDialog::checkAll()
{
    // Clearing m_checks destroys the previous round's transfers, and their finished connections go
    // with them.
    m_checks.clear();
    for (int i = 0; i < m_rows->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_rows->topLevelItem(i);
        const QString address = row->text(0).trimmed();
        // Blank rows are skipped and keep an empty verdict.
        if (address.isEmpty())
            continue;
        row->setText(1, QStringLiteral("正在检查…"));
        http::Options options;
        // Each check gives up after 15 seconds.
        options.timeoutMs = 15000;
        options.retryDelaysMs = {}; // a check says what it found, at once
        // The file asked for is KU.txt at the row's base address, whether that address is a web
        // address or a folder.
        const QUrl url = server::fileUrl(server::baseAddress(address, QString()),
                                         QStringLiteral("KU.txt"));
        auto transfer = std::make_unique<http::Transfer>(m_network, url, options);
        http::Transfer* started = transfer.get();
        connect(started, &http::Transfer::finished, this,
                [this, row, started] { checked(row, started); });
        m_checks.push_back(std::move(transfer));
        started->start();
    }
}

bool ServerAddressDialog::isChecking() const
{
    for (const auto& transfer : m_checks) {
        if (!transfer->isFinished())
            return true;
    }
    return false;
}

void ServerAddressDialog::checked(QTreeWidgetItem* row, http::Transfer* transfer)
{
    if (m_rows->indexOfTopLevelItem(row) < 0)
        return; // removed meanwhile
    const QString text = verdict(transfer->url(), transfer->result());
    row->setText(1, text);
    row->setToolTip(1, text);
}

bool ServerAddressDialog::save()
{
    const QString value = server::settingFromEntries(addresses());
    QString problem = server::settingProblem(value);
    // Validation comes first, and the write is attempted only if validation passes. A failed write
    // that gives no reason is reported with the settings file's path.
    if (problem.isEmpty() && !m_settings.write(keys::kKuDizhi, value, &problem) && problem.isEmpty())
        problem = QStringLiteral("无法写入设置文件 %1").arg(QDir::toNativeSeparators(m_settings.file()));
    if (!problem.isEmpty()) {
        platform::notify(this, QStringLiteral("未保存库服务器地址：") + problem,
                         platform::MsgIcon::Error);
        return false;
    }
    // saved() is emitted only after a successful write; the Save button's handler then accepts the
    // dialog.
    emit saved();
    return true;
}
