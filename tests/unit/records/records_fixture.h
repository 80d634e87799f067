/*
 * Shared builders for RecordRow values and a file reader, used to compare exports. sampleRows
 * derives its rows from sampleRow, changing only the id, the time, the log id and the check type.
 */
#pragma once
#include "records/record_row.h"

#include <QFile>
#include <QString>
#include <vector>

namespace mirelo::records::testing {

// A punch with every column filled, at 2024-03-05 07:08:09.
inline RecordRow sampleRow(const QString& userId = QStringLiteral("56")) {
    RecordRow r;
    r.logId = 1;
    r.userId = userId;
    r.name = QStringLiteral("张三");
    r.checkTime = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC);
    r.sensorId = QStringLiteral("1");
    r.clientName = QStringLiteral("Gate");
    r.checkType = QStringLiteral("I");
    r.statusText = QStringLiteral("上班");
    r.deptName = QStringLiteral("总公司");
    r.duty = QStringLiteral("Clerk");
    r.clientId = QStringLiteral("123456");
    return r;
}

// n punches of different employees, one minute apart.
inline std::vector<RecordRow> sampleRows(int n) {
    std::vector<RecordRow> rows;
    for (int i = 0; i < n; ++i) {
        // Row i has Userid 100+i and logId i+1, is timed i minutes after 07:08:09, and alternates
        // "I", "O", starting with "I".
        RecordRow r = sampleRow(QString::number(100 + i));
        r.logId = i + 1;
        r.checkTime = r.checkTime.addSecs(60 * i);
        r.checkType = i % 2 ? QStringLiteral("O") : QStringLiteral("I");
        rows.push_back(r);
    }
    return rows;
}

// A file that cannot be opened reads as an empty array, so it compares equal to an empty file.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace mirelo::records::testing
