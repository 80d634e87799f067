/*
 * Keeps the sixteen attendance statuses in memory behind a read-write lock and fills them from the
 * Status table. EnsureStatusRows walks numbers 0 to 15. For each it reads the row, inserts the
 * default when the row is absent and reads it again. It then stores whatever it ends up with into
 * the cache one entry at a time, so a reader on another thread may see old and new entries mixed
 * while it runs.
 */
#include "store/status_cache.h"

#include "store/database.h"

#include <QReadLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QWriteLocker>

namespace mirelo::store {

StatusEntry StatusCache::entry(int n) const {
    if (n < 0 || n >= kSize)
        return {};
    QReadLocker lock(&m_lock);
    return m_entries[n];
}

void StatusCache::setEntry(int n, const StatusEntry& e) {
    if (n < 0 || n >= kSize)
        return;
    QWriteLocker lock(&m_lock);
    m_entries[n] = e;
}

// Copying the whole array under one read lock gives a snapshot that no concurrent setEntry can
// split halfway.
std::array<StatusEntry, StatusCache::kSize> StatusCache::entries() const {
    QReadLocker lock(&m_lock);
    return m_entries;
}

StatusEntry StatusCache::defaultEntry(int n) {
    const QString num = QString::number(n);
    QString ch = num;
    // Example: n = 0 gives {"0", "I", "0"}, n = 1 gives {"1", "O", "1"} and n = 7 gives {"7", "7",
    // "7"}.
    if (n == 0)
        ch = QStringLiteral("I");
    else if (n == 1)
        ch = QStringLiteral("O");
    return {num, ch, num};
}

StatusCache& statusCache() {
    // A function-local static is built once, on the first call, and C++ makes that first
    // construction thread-safe.
    static StatusCache cache;
    return cache;
}

bool EnsureStatusRows(const QSqlDatabase& db, StatusCache& cache, QString* error) {
    bool allOk = true;
    QString firstError;
    // Only the first failure's text is kept; later failures just keep allOk false.
    auto fail = [&](const QSqlQuery& q) {
        if (allOk)
            firstError = q.lastError().text();
        allOk = false;
    };
    const QString select =
        QStringLiteral("SELECT Statusid, StatusChar, StatusText FROM Status WHERE Statusid=?");
    for (int n = 0; n < StatusCache::kSize; ++n) {
        const StatusEntry def = StatusCache::defaultEntry(n);
        StatusEntry e = def;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!execSql(q, select, {n})) {
            fail(q);
            cache.setEntry(n, e);
            continue;
        }
        bool found = q.next();
        if (!found) {
            QSqlQuery ins(db);
            const bool inserted =
                execSql(ins,
                        QStringLiteral("INSERT INTO Status (Statusid, StatusChar, StatusText) "
                                       "VALUES (?, ?, ?)"),
                        {n, def.statusChar, def.statusText});
            // Another workstation may have inserted it meanwhile: read it again, and report
            // the failed insert only when the row is still not there.
            q.finish();
            found = execSql(q, select, {n}) && q.next();
            if (!inserted && !found)
                fail(ins);
        }
        // Column 0 is never read: the number comes from n, so an entry's number text is always the
        // decimal of its own index.
        if (found)
            e = {QString::number(n), q.value(1).toString(), q.value(2).toString()};
        cache.setEntry(n, e);
    }
    if (error)
        *error = firstError;
    return allOk;
}

} // namespace mirelo::store
