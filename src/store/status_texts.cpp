/*
 * Reads and writes the StatusText column of the Status table for numbers 0 to 15, one row per
 * statement.
 */
#include "store/status_texts.h"

#include "store/data_module.h"
#include "store/database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace mirelo::store {

std::array<QString, 16> loadStatusTexts(const QSqlDatabase& db, QString* error) {
    std::array<QString, 16> texts;
    for (int n = 0; n < 16; ++n)
        texts[n] = QString::number(n);
    for (const StatusRow& r : loadStatusRows(db, error))
        if (r.statusId >= 0 && r.statusId < 16)
            texts[r.statusId] = r.statusText;
    return texts;
}

bool setStatusText(const QSqlDatabase& db, int n, const QString& text, QString* error) {
    QSqlQuery q(db);
    // COALESCE stores an empty text wherever the bound text arrives as NULL.
    if (!execSql(q, QStringLiteral("UPDATE Status SET StatusText=COALESCE(?, '') WHERE Statusid=?"),
                 {text, n})) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    if (q.numRowsAffected() < 1) {
        if (error)
            *error = QStringLiteral("no status %1").arg(n);
        return false;
    }
    return true;
}

bool storeStatusTexts(const QSqlDatabase& db, const QStringList& described, QString* error) {
    for (int n = 0; n < 16; ++n) {
        const QString text = n < described.size() ? described.at(n) : QString::number(n);
        // The first failing row stops the loop. Rows before it keep their new text, since no
        // transaction wraps them. Descriptions past the sixteenth are ignored.
        if (!setStatusText(db, n, text, error))
            return false;
    }
    return true;
}

} // namespace mirelo::store
