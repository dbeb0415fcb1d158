#pragma once

#include <QTcpServer>

namespace bench {

// A loopback port nothing listens on at the moment.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace bench
