#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>

namespace mirelo::store {

// The status descriptions of the Status table, by number 0-15. A number without a row has its
// own number as text, which counts as no description.
std::array<QString, 16> loadStatusTexts(const QSqlDatabase& db, QString* error = nullptr);

// Sets StatusText of row n (0-15). False, with the reason, when the statement fails or there
// is no such row.
bool setStatusText(const QSqlDatabase& db, int n, const QString& text, QString* error = nullptr);

// The descriptions read from a terminal: row n gets `described[n]` for n below their count and
// its own number for every later n up to 15.
bool storeStatusTexts(const QSqlDatabase& db, const QStringList& described,
                      QString* error = nullptr);

} // namespace mirelo::store
