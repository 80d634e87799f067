#pragma once
#include <QString>
#include <memory>

class QLockFile;

namespace mirelo::ui {

// Keeps a second copy of the program from starting. Held for the life of the object; the
// system releases it when the process ends, also after a crash.
class SingleInstance {
public:
    explicit SingleInstance(const QString& key);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another running process holds the key.
    bool tryAcquire();

    // Where the lock file of the key lives (not used on Windows).
    static QString lockPath(const QString& key);

private:
    QString m_key;
    bool m_acquired = false;
#ifdef Q_OS_WIN
    void* m_mutex = nullptr;
#else
    std::unique_ptr<QLockFile> m_lock;
#endif
};

} // namespace mirelo::ui
