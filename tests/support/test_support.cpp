/*
 * Gives tests throwaway folders that live until the process exits, a scoped switch of the TZ zone,
 * and a scoped read-only folder that on Linux also drops the calling thread's right to write
 * anywhere. Each scoped type saves in its constructor what it changes and puts it back in its
 * destructor.
 */
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtGlobal>
#include <ctime>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace mirelo::testing {

QString makeTempDir() {
    // Held in a static vector so that no QTemporaryDir, and so no folder, is deleted before the
    // process ends.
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
    // tzset makes the C library read TZ again; without it, local times would keep the old zone.
    tzset();
}

ScopedZone::~ScopedZone() {
    if (m_had)
        qputenv("TZ", m_old);
    else
        qunsetenv("TZ");
    tzset();
}

namespace {

#ifdef Q_OS_LINUX
// Takes CAP_DAC_OVERRIDE out of the calling thread's effective capabilities (or puts it back);
// true when it was there before.
bool setDacOverride(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const __u32 bit = 1u << CAP_DAC_OVERRIDE;
    const bool had = (data[0].effective & bit) != 0;
    if (on)
        data[0].effective |= data[0].permitted & bit;
    else
        data[0].effective &= ~bit;
    syscall(SYS_capset, &header, data);
    return had;
}
#endif

} // namespace

ReadOnlyFolder::ReadOnlyFolder(QString dir)
    : m_dir(std::move(dir)), m_oldPermissions(QFile::permissions(m_dir)) {
    QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
#ifdef Q_OS_LINUX
    m_droppedOverride = setDacOverride(false);
#endif
}

ReadOnlyFolder::~ReadOnlyFolder() {
#ifdef Q_OS_LINUX
    if (m_droppedOverride)
        setDacOverride(true);
#endif
    QFile::setPermissions(m_dir, m_oldPermissions);
}

bool ReadOnlyFolder::ok() const {
    QTemporaryFile probe(QDir(m_dir).filePath(QStringLiteral("probe-XXXXXX")));
    // Creating a file succeeds only while the folder is still writable, so success means the test
    // could show nothing; the probe removes its file when destroyed.
    return !probe.open();
}

} // namespace mirelo::testing
