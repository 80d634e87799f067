/*
 * Turns stored settings into link timeouts and builds the trace folder path under a program
 * folder.
 */
#include "ops/link_setup.h"

namespace mirelo::ops {

link::LinkSettings linkSettingsFrom(const store::Settings& s) {
    link::LinkSettings ls;
    ls.comRespTimeoutSec = s.comRespTimeout;
    // Settings keep the TCP wait in seconds, so 5 becomes 5000 ms.
    ls.netReadTimeoutMs = s.netRespTimeout * 1000;
    ls.tcpConnectTimeoutMs = 3000;
    return ls;
}

QString traceDirOf(const QString& appDir) {
    QString dir = appDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("Log");
}

} // namespace mirelo::ops
