#pragma once

#include "core/settings/Settings.h"

#include <QDialog>

#include <memory>
#include <vector>

class QNetworkAccessManager;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace http {
class Transfer;
}

// 设置 → 库服务器地址…: the library server addresses (kuDizhi) in the order they are asked,
// one row each: web addresses or folders (a kit on a USB stick, picked with a folder
// dialog). 检查 asks each whether it answers with a catalogue; 保存 writes them to the
// settings file, refusing what the file cannot hold.
class ServerAddressDialog : public QDialog
{
    Q_OBJECT
public:
    ServerAddressDialog(Settings settings, QNetworkAccessManager& network, QWidget* parent);
    ~ServerAddressDialog() override;

    // The addresses as the rows hold them.
    QStringList addresses() const;

    void addAddress();
    void addFolder();
    void removeCurrent();
    void moveCurrent(int by);
    // Asks every row's address for its KU.txt; each row says what it found when it ends.
    void checkAll();
    bool isChecking() const;
    // Writes the rows to kuDizhi; false (with a message) when they cannot be saved.
    bool save();

signals:
    // The addresses were saved: the catalogue is to be fetched from them.
    void saved();

private:
    void addRow(const QString& address);
    void checked(QTreeWidgetItem* row, http::Transfer* transfer);

    Settings m_settings;
    QNetworkAccessManager& m_network;
    QTreeWidget* m_rows = nullptr;
    std::vector<std::unique_ptr<http::Transfer>> m_checks;
};
