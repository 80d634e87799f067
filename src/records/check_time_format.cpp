/*
 * Compiles a date-time pattern into tokens once, then renders any number of times without parsing
 * it again. The constructor cuts the pattern into runs of one repeated character, turns each
 * recognised run into a field token, and merges neighbouring unrecognised runs into one literal
 * slice of the stored pattern. appendTo walks the tokens, copying slices and writing numbers digit
 * by digit.
 */
#include "records/check_time_format.h"

namespace mirelo::records {

namespace {

// Writes two digits when pad is set or v is at least 10, and values of 100 or more get their
// leading digits from QString::number: 7 gives "7" or "07" with padding, and 123 gives "1" and
// then "23".
void appendNumber(QString& out, int v, bool pad) {
    if (v < 0) {
        out.append(QLatin1Char('-'));
        v = -v;
    }
    if (v >= 10 || pad) {
        if (v >= 100) {
            out.append(QString::number(v / 100));
            v %= 100;
        }
        out.append(QChar(u'0' + v / 10));
    }
    out.append(QChar(u'0' + v % 10));
}

void appendYear4(QString& out, int y) {
    // Years 0 to 9999 get four digits with leading zeros, so 987 gives "0987"; other years are
    // printed as they are.
    if (y < 0 || y > 9999) {
        out.append(QString::number(y));
        return;
    }
    out.append(QChar(u'0' + y / 1000));
    out.append(QChar(u'0' + y / 100 % 10));
    out.append(QChar(u'0' + y / 10 % 10));
    out.append(QChar(u'0' + y % 10));
}

} // namespace

CheckTimeFormat::CheckTimeFormat(const QString& pattern) : m_pattern(pattern) {
    // The last letter seen decides whether m means month or minutes, as in "hh:mm" versus
    // "yyyy-mm"; characters that are not letters (":" and the like) leave it as it was.
    QChar lastLetter;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    while (i < n) {
        const QChar c = pattern.at(i);
        qsizetype run = 1;
        // Counts how many times the same character repeats, so "yyyy" is one token of run 4.
        while (i + run < n && pattern.at(i + run) == c)
            ++run;
        const char16_t lc = c.toLower().unicode();
        Kind kind = Kind::Literal;
        switch (lc) {
        case u'y':
            // A run of three or more y means four digits, and a single y still yields two.
            kind = run >= 3 ? Kind::Year4 : Kind::Year2;
            break;
        case u'm':
            kind = lastLetter == u'h' ? Kind::Minute : Kind::Month;
            break;
        case u'd':
            kind = Kind::Day;
            break;
        case u'h':
            kind = Kind::Hour;
            break;
        case u'n':
            kind = Kind::Minute;
            break;
        case u's':
            kind = Kind::Second;
            break;
        default:
            break;
        }
        if (c.isLetter())
            lastLetter = kind == Kind::Minute ? QChar(u'n') : QChar(lc);
        if (kind == Kind::Literal) {
            // Neighbouring literal runs fold into one slice: in "hh, mm" the "," and " " become
            // one slice from 2 of length 2.
            if (!m_tokens.empty() && m_tokens.back().kind == Kind::Literal)
                m_tokens.back().length += run;
            else
                m_tokens.push_back({Kind::Literal, false, i, run});
        } else {
            // Field tokens pad when the run has two or more letters; their from and length are not
            // used.
            m_tokens.push_back({kind, run >= 2, 0, 0});
        }
        i += run;
    }
}

void CheckTimeFormat::appendTo(QString& out, const QDateTime& t) const {
    if (!t.isValid())
        return;
    const QDate d = t.date();
    const QTime tm = t.time();
    for (const Token& tk : m_tokens) {
        switch (tk.kind) {
        case Kind::Literal:
            out.append(QStringView(m_pattern).mid(tk.from, tk.length));
            break;
        case Kind::Year2:
            // Year2 is always padded, so year 2007 gives "07" whatever the run length.
            appendNumber(out, d.year() % 100, true);
            break;
        case Kind::Year4:
            appendYear4(out, d.year());
            break;
        case Kind::Month:
            appendNumber(out, d.month(), tk.pad);
            break;
        case Kind::Day:
            appendNumber(out, d.day(), tk.pad);
            break;
        case Kind::Hour:
            appendNumber(out, tm.hour(), tk.pad);
            break;
        case Kind::Minute:
            appendNumber(out, tm.minute(), tk.pad);
            break;
        case Kind::Second:
            appendNumber(out, tm.second(), tk.pad);
            break;
        }
    }
}

QString CheckTimeFormat::format(const QDateTime& t) const {
    QString out;
    appendTo(out, t);
    return out;
}

QString formatCheckTime(const QDateTime& t, const QString& pattern) {
    return CheckTimeFormat(pattern).format(t);
}

} // namespace mirelo::records
