#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Addresses of the files on the library server.
namespace server {

// The base address of the library server, ending in "/": the setting when there is one,
// otherwise the configured address. It may be a web address or a folder (an absolute
// path such as "D:\\ku\\", "\\\\server\\ku\\" or "/media/usb/ku/", or a file: URL),
// which is then read like a server.
QString baseAddress(const QString& setting, const QString& configured);

// Several base addresses separated by ";" (a school's mirror or folder first, the public
// server second), each as baseAddress() gives it; at least one.
QStringList baseAddresses(const QString& setting, const QString& configured);

// True when a kuDizhi value is as long as the settings reader keeps (254 bytes of GBK): it
// may have been cut, so its last address is not trusted, and the settings dialog refuses
// to write such a value.
bool mayBeCutSetting(const QString& setting);

// The addresses of a kuDizhi value as the user wrote them, in order (the ";" list as
// separate entries, blanks around each dropped), and back.
QStringList settingEntries(const QString& setting);
QString settingFromEntries(const QStringList& entries);

// Why a kuDizhi value cannot be saved, or empty: a character the GBK settings file cannot
// hold, or a value the settings reader would cut.
QString settingProblem(const QString& setting);

// The public key the server's checksums must be signed with: the setting when there is
// one, otherwise the configured key; empty when none is required.
QString publicKey(const QString& setting, const QString& configured);

// The base address followed by `fileName` as one percent-encoded path segment, so a
// name holding "#", "?", "%" or "/" still names exactly that file.
QUrl fileUrl(const QString& base, const QString& fileName);

// The address a message is about, for people: a folder in the platform's own form, a web
// address as it stands.
QString shown(const QUrl& url);

// When `url` names a file in a folder (a kit on a USB stick) that is not there, what to
// tell the user ("找不到离线库包【E:\ku\KU.txt】，请插入U盘或检查路径"); empty otherwise.
QString missingInFolder(const QUrl& url);

} // namespace server
