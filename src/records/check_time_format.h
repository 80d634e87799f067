#pragma once
#include <QDateTime>
#include <QString>
#include <vector>

namespace mirelo::records {

// A date-time pattern in the operator's notation, compiled once and applied to many times:
// yyyy / yy the year (a run of three or more y gives four digits, one or two y two digits),
// m / mm the month, or the minutes when the last pattern letter before them was h; d / dd the
// day, h / hh the hour (0-23), n / nn the minutes, s / ss the seconds. A single letter gives the
// number without leading zero, two or more letters give two digits. Letters are recognised in
// either case; every other character, other letters included, is copied.
class CheckTimeFormat {
public:
    explicit CheckTimeFormat(const QString& pattern = QStringLiteral("yyyy-mm-dd hh:mm:ss"));

    // Appends the formatted time to `out`; a null time appends nothing.
    void appendTo(QString& out, const QDateTime& t) const;
    QString format(const QDateTime& t) const;

private:
    enum class Kind { Literal, Year2, Year4, Month, Day, Hour, Minute, Second };
    struct Token {
        Kind kind;
        bool pad;       // two digits
        qsizetype from; // literal: slice of m_pattern
        qsizetype length;
    };
    QString m_pattern;
    std::vector<Token> m_tokens;
};

// Formats one time with a pattern (see CheckTimeFormat).
QString formatCheckTime(const QDateTime& t, const QString& pattern);

} // namespace mirelo::records
