#include "ui/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace mirelo::ui {

SingleInstance::SingleInstance(const QString& key) : m_key(key) {}

SingleInstance::~SingleInstance() {
#ifdef Q_OS_WIN
    if (m_mutex)
        CloseHandle(static_cast<HANDLE>(m_mutex));
#endif
}

QString SingleInstance::lockPath(const QString& key) {
    // The runtime folder belongs to the user and is cleared at logout; without one (no session
    // bus, a service account) the temp folder serves.
    QString dir;
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath();
    return QDir(dir).filePath(key + QStringLiteral(".lock"));
}

bool SingleInstance::tryAcquire() {
    if (m_acquired)
        return true;
#ifdef Q_OS_WIN
    HANDLE h = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(m_key.utf16()));
    if (!h)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return false;
    }
    m_mutex = h;
    m_acquired = true;
#else
    m_lock = std::make_unique<QLockFile>(lockPath(m_key));
    // Never stale by age while its owner runs; a lock left by a dead process is taken over.
    m_lock->setStaleLockTime(0);
    m_acquired = m_lock->tryLock(0);
    if (!m_acquired)
        m_lock.reset();
#endif
    return m_acquired;
}

} // namespace mirelo::ui
