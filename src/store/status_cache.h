#pragma once
#include <QReadWriteLock>
#include <QSqlDatabase>
#include <QString>
#include <array>

namespace mirelo::store {

// One attendance status: its number as decimal text, the character stored in
// Checkinout.CheckType and the description shown to the operator.
struct StatusEntry {
    QString number;
    QString statusChar;
    QString statusText;
};

// The 16 statuses (0..15) that turn a record's status index into its character and words.
// Filled at start-up and whenever the status list dialog closes; read by the record
// download in the worker thread, hence the lock.
class StatusCache {
public:
    static constexpr int kSize = 16;

    // Entry n; an empty entry for n outside 0..15 (a terminal may send any byte).
    StatusEntry entry(int n) const;
    void setEntry(int n, const StatusEntry& e);
    std::array<StatusEntry, kSize> entries() const;

    // The row EnsureStatusRows inserts for n: "I" for 0, "O" for 1, else n; text n.
    static StatusEntry defaultEntry(int n);

private:
    mutable QReadWriteLock m_lock;
    std::array<StatusEntry, kSize> m_entries;
};

// The process-wide cache.
StatusCache& statusCache();

// Makes sure Status holds rows 0..15, inserting a missing row with its default and never
// changing an existing one, then copies every row into `cache`. A row that cannot be read or
// written leaves its default in the cache; the result is then false and `error` says why.
bool EnsureStatusRows(const QSqlDatabase& db, StatusCache& cache, QString* error = nullptr);
inline bool EnsureStatusRows(const QSqlDatabase& db, QString* error = nullptr) {
    return EnsureStatusRows(db, statusCache(), error);
}

} // namespace mirelo::store
