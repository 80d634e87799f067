#include "support/test_support.h"

#include <QTemporaryDir>
#include <QtGlobal>
#include <ctime>
#include <memory>
#include <vector>

namespace mirelo::testing {

QString makeTempDir() {
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    return dirs.back()->path() + QLatin1Char('/');
}

QString shippedLangDir() {
    return QStringLiteral(MIRELO_SOURCE_LANG_DIR);
}

ScopedZone::ScopedZone(const char* zone)
    : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
}

ScopedZone::~ScopedZone() {
    if (m_had)
        qputenv("TZ", m_old);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace mirelo::testing
