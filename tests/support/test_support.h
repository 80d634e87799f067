#pragma once
#include <QByteArray>
#include <QString>

namespace mirelo::testing {

// A fresh, empty folder for one test; removed when the process ends.
QString makeTempDir();

// The language files of the source tree (lang/), without a trailing slash.
QString shippedLangDir();

// Runs the rest of a scope in another local time zone (TZ) and puts the old one back.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone);
    ~ScopedZone();
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace mirelo::testing
