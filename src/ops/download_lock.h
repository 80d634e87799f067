#pragma once
#include "link/machine_info.h"
#include "session/command_context.h"

#include <QSqlDatabase>
#include <QString>

namespace mirelo::ops {

// Two programs never download from one terminal at once: the console and mirelo-cli on one
// workstation, or several workstations on one PostgreSQL database. Each reader of a terminal's
// records (the new-record and all-record downloads, live polls, the scheduled download, the
// CLI's download, monitor and serve) holds this lock on the terminal from before it opens the
// link until it has closed it, so the acknowledgement of one never covers records another is
// still reading. A terminal locked elsewhere is skipped; its records stay on it for the next
// download.
//
// On SQLite the lock is an exclusive lock on the file <data folder>/Lock/<terminal>.lock
// (flock; LockFileEx on Windows): the system drops it when the holder ends, however it ends, so
// a crashed program never leaves a terminal locked. On PostgreSQL it is a session advisory lock
// on the downloader's own connection, seen by every workstation on that database and dropped
// when the connection ends.
class DownloadLock {
public:
    enum class State { Taken, Busy, Failed };

    DownloadLock() = default;
    ~DownloadLock();
    DownloadLock(const DownloadLock&) = delete;
    DownloadLock& operator=(const DownloadLock&) = delete;

    // Tries once, without waiting. `dataDir`: the folder of the lock files (SQLite).
    State acquire(const QSqlDatabase& db, const QString& dataDir, const link::TMachineInfo& m);
    void release();
    bool held() const;
    QString error() const { return m_error; } // why acquire() failed

    // What names one terminal to every downloader: the network address with its port, the
    // serial line and machine number on RS-485, or the USB connection.
    static QString terminalKey(const link::TMachineInfo& m);
    // The lock file's name for a key: its letters and digits kept, others as '_'.
    static QString fileNameFor(const QString& key);
    // The two 32-bit keys of the advisory lock.
    static constexpr qint32 kAdvisoryClass = 0x4D52444C; // any fixed number: ours
    static qint32 advisoryKey(const QString& key);

private:
    QSqlDatabase m_db;
    bool m_advisory = false;
    qint32 m_key = 0;
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    QString m_error;
};

// Takes the download lock of the terminal in ctx.machine(), in store::appDir() with
// ctx.database(). False when the terminal is locked elsewhere or the lock cannot be taken; the
// caption then gets the line that says the terminal is skipped.
bool lockForDownload(session::CommandContext& ctx, DownloadLock& lock, const QString& caption);

} // namespace mirelo::ops
