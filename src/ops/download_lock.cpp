/*
 * Keeps two downloaders off one terminal. terminalKey names the terminal, and acquire turns that
 * name either into a PostgreSQL session advisory lock keyed by advisoryKey, or into an exclusive
 * lock on a file named by fileNameFor. The object remembers which form it holds (m_advisory, or
 * the handle or descriptor), so release undoes exactly that one. acquire releases first and the
 * destructor releases, so one object holds at most one lock. lockForDownload wraps acquire for the
 * command code and writes the skip line.
 */
#include "ops/download_lock.h"

#include "commands/command_exchange.h"
#include "link/tcp_transport.h"
#include "store/app_dir.h"
#include "store/database.h"
#include "store/texts.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace mirelo::ops {

namespace {

// Opens and locks `path` without waiting; the handle stays open while the lock is held.
#ifdef Q_OS_WIN
DownloadLock::State lockFile(const QString& path, void*& handle, QString& error) {
    // OPEN_ALWAYS creates the file the first time. The share flags let other programs open it, so
    // the exclusion comes from the byte lock below, not from the open.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                           GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = QStringLiteral("cannot open %1 (error %2)").arg(path).arg(GetLastError());
        return DownloadLock::State::Failed;
    }
    OVERLAPPED at{};
    // One byte at offset 0 is locked exclusively, and LOCKFILE_FAIL_IMMEDIATELY turns a held lock
    // into an error instead of a wait.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD why = GetLastError();
        CloseHandle(h);
        // These two codes are taken as another holder; any other error is Failed and carries its
        // number.
        if (why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING)
            return DownloadLock::State::Busy;
        error = QStringLiteral("cannot lock %1 (error %2)").arg(path).arg(why);
        return DownloadLock::State::Failed;
    }
    handle = h;
    return DownloadLock::State::Taken;
}
#else
DownloadLock::State lockFile(const QString& path, int& fd, QString& error) {
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs this one starts.
    const int f = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (f < 0) {
        error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return DownloadLock::State::Failed;
    }
    // A lock of the open file: a second open, even in this process, does not get it.
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(f);
        if (why == EWOULDBLOCK)
            return DownloadLock::State::Busy;
        error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(why)));
        return DownloadLock::State::Failed;
    }
    // Who holds it, for a person who looks.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // The write runs only after a successful truncate, so the file holds only the current holder's
    // number.
    if (::ftruncate(f, 0) == 0 && ::write(f, pid.constData(), size_t(pid.size())) < 0) {
        // The content is only informative; the lock is what counts.
    }
    fd = f;
    return DownloadLock::State::Taken;
}
#endif

} // namespace

DownloadLock::~DownloadLock() {
    release();
}

QString DownloadLock::terminalKey(const link::TMachineInfo& m) {
    switch (m.LinkKind) {
    case link::LinkTcp:
        // One network terminal whatever machine number it is asked for; "host" and
        // "host:5010" are the same one.
        if (const auto a = link::parseTcpAddress(m.Address.trimmed()))
            return QStringLiteral("tcp-%1-%2").arg(a->host.toLower()).arg(a->port);
        return QStringLiteral("tcp-") + m.Address.trimmed().toLower();
    case link::LinkRs485:
        // Several terminals share one line, each answering to its machine number.
        return QStringLiteral("rs485-%1-%2").arg(m.Address.trimmed()).arg(m.Serial);
    default:
        // Every other link kind maps to this one key, so all of them share a single lock.
        return QStringLiteral("usb");
    }
}

QString DownloadLock::fileNameFor(const QString& key) {
    QString name;
    name.reserve(key.size() + 5);
    for (const QChar c : key)
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'.' ? c : u'_';
    return name + QStringLiteral(".lock");
}

qint32 DownloadLock::advisoryKey(const QString& key) {
    // FNV-1a over the UTF-8 bytes: the same number on every workstation and every version.
    quint32 h = 2166136261u;
    for (const char c : key.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    // The cast keeps the 32 bits and reads them as signed, the integer type that the two-key form
    // of pg_try_advisory_lock takes.
    return static_cast<qint32>(h);
}

bool DownloadLock::held() const {
#ifdef Q_OS_WIN
    return m_advisory || m_handle != nullptr;
#else
    return m_advisory || m_fd >= 0;
#endif
}

DownloadLock::State DownloadLock::acquire(const QSqlDatabase& db, const QString& dataDir,
                                          const link::TMachineInfo& m) {
    // Releasing first keeps one object from holding two terminals' locks at once. Clearing m_error
    // makes error() describe only this attempt.
    release();
    m_error.clear();
    const QString key = terminalKey(m);
    if (store::engineOf(db) == store::DbEngine::PostgreSQL) {
        QSqlQuery q(db);
        if (!store::execSql(q,
                            QStringLiteral("SELECT pg_try_advisory_lock(CAST(? AS integer), "
                                           "CAST(? AS integer))"),
                            {kAdvisoryClass, advisoryKey(key)}) ||
            !q.next()) {
            m_error = q.lastError().text();
            return State::Failed;
        }
        // The query answers false at once when another session holds the pair, which is Busy, not
        // Failed.
        if (!q.value(0).toBool())
            return State::Busy;
        // The connection is kept because a session advisory lock is released only on the session
        // that took it.
        m_db = db;
        m_key = advisoryKey(key);
        m_advisory = true;
        return State::Taken;
    }
    const QString folder = QDir(dataDir).filePath(QStringLiteral("Lock"));
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("cannot create ") + folder;
        return State::Failed;
    }
#ifdef Q_OS_WIN
    return lockFile(QDir(folder).filePath(fileNameFor(key)), m_handle, m_error);
#else
    return lockFile(QDir(folder).filePath(fileNameFor(key)), m_fd, m_error);
#endif
}

void DownloadLock::release() {
    if (m_advisory) {
        // The flag drops before the unlock, so a second release skips this block even if the
        // unlock failed.
        m_advisory = false;
        if (m_db.isOpen()) {
            QSqlQuery q(m_db);
            // Should this fail, the lock goes with the connection.
            store::execSql(q,
                           QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS integer), "
                                          "CAST(? AS integer))"),
                           {kAdvisoryClass, m_key});
        }
        m_db = QSqlDatabase();
    }
#ifdef Q_OS_WIN
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
#else
    if (m_fd >= 0) {
        ::close(m_fd); // drops the flock
        m_fd = -1;
    }
#endif
}

bool lockForDownload(session::CommandContext& ctx, DownloadLock& lock, const QString& caption) {
    switch (lock.acquire(ctx.database(), store::appDir(), ctx.machine())) {
    case DownloadLock::State::Taken:
        return true;
    case DownloadLock::State::Busy:
        commands::reportLine(ctx, caption, store::text(texts::MsgDownloadBusy));
        return false;
    case DownloadLock::State::Failed:
        break;
    }
    QString text = store::text(texts::MsgDownloadLockFailed);
    // Unlike the confirmation text, every "%s" here gets the error, because QString::replace
    // replaces all occurrences.
    commands::reportLine(ctx, caption, text.replace(QLatin1String("%s"), lock.error()));
    return false;
}

} // namespace mirelo::ops
