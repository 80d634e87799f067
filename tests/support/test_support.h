#pragma once
#include <QByteArray>
#include <QFileDevice>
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

// Makes the folder `dir` read-only (r-x for everyone) for the rest of a scope. Where the
// process may write anywhere (root), the calling thread also gives up that right (on Linux,
// CAP_DAC_OVERRIDE from its effective set) for as long, so the folder is read-only for the code
// under test as it is for an ordinary user. Both come back at the end of the scope; threads
// started meanwhile keep the reduced rights.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString dir);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether no file can be created in the folder now (else the test cannot show anything).
    bool ok() const;

private:
    QString m_dir;
    QFileDevice::Permissions m_oldPermissions;
    bool m_droppedOverride = false;
};

} // namespace mirelo::testing
