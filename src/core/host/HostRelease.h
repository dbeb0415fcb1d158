#pragma once

#include <QByteArray>
#include <QString>

namespace hostrelease {

inline const QString kRelease3 = QStringLiteral("Varnoa 3.0 rc0");
inline const QString kRelease2 = QStringLiteral("Varnoa 2.0 rc4");

// The release named in the host's configuration text, or an empty string when it names
// neither supported release. When both occur, 2.0 rc4 wins (it is tested last).
QString detect(const QByteArray& configText);

} // namespace hostrelease
