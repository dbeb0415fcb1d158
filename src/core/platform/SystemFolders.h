#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The Windows system folders that receive the two ActiveX components the program's
// Windows build relies on, and the components themselves.
namespace platform {

struct SystemFolder
{
    QString path;             // tested for existence; the component is copied into it
    QString registrationPath; // the same folder as written on the registration command line
};

// SysWOW64 first, then system32, on Windows; none elsewhere.
std::vector<SystemFolder> systemFolders();

// Points the folders somewhere else (tests); nothing restores the platform's own.
void setSystemFolders(std::optional<std::vector<SystemFolder>> folders);

// COMDLG32.OCX, then MSINET.OCX.
const QStringList& componentFiles();

// The separator the registration command lines use.
inline constexpr char16_t kRegistrationSeparator = u'\\';

} // namespace platform
