/*
 * Reads and rewrites INI-style files while keeping untouched lines byte for byte. load() reads the
 * whole file, chooses UTF-16LE, UTF-8 with a mark, or a narrow code page from the leading bytes,
 * and splits the content into Line entries. Reads ask only for decoded text; writes also take each
 * line's raw bytes, so unchanged lines go back exactly as they were read. Lookups scan those lines
 * with sectionName(), keyLine() and findSection(). A write loads the file, edits the line list,
 * reassembles the bytes with the original mark and odd tail, and replaces the file through
 * QSaveFile under one process-wide mutex. Each call loads the file again, since nothing is cached.
 */
#include "store/profile_file.h"

#include "store/text_codec.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>
#include <QVector>

#include <climits>
#include <utility>

namespace mirelo::store {

namespace {

// Chosen once per load from the first bytes; a write reuses it so the file keeps its form.
enum class Encoding { Narrow, Utf8Bom, Utf16Le };

const QByteArray kUtf16Bom("\xFF\xFE", 2);
const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// Writes are read-modify-write of the whole file; two threads writing one file must not
// interleave.
QMutex g_writeMutex;

// Only ASCII blanks count, so a no-break space or any other Unicode space stays part of a name or
// value.
bool isBlankChar(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

QStringView trimmed(QStringView s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlankChar(s[b]))
        ++b;
    while (e > b && isBlankChar(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Any ASCII-only input, an empty file included, is valid UTF-8 too, so load() marks such narrow
// files as 65001.
bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString decoded = dec.decode(bytes); // decoding happens on conversion
    Q_UNUSED(decoded);
    return !dec.hasError();
}

// One line as read: decoded text without its line end, and its original bytes with the line end.
struct Line {
    QString text;
    QByteArray bytes;
    bool hasEol = false;
};

struct Document {
    bool exists = false;
    Encoding encoding = Encoding::Narrow;
    int narrowCodePage = 0; // the code page narrow lines are in (65001 when found to be UTF-8)
    QVector<Line> lines;
    QByteArray tail; // an odd last byte of a UTF-16 file, kept as it was

    // Narrow text goes through TextCodec with narrowCodePage, which load() may have switched to
    // 65001. UTF-16 text is written unit by unit, low byte first.
    QByteArray encode(const QString& text) const {
        switch (encoding) {
        case Encoding::Utf16Le: {
            QByteArray out;
            out.reserve(text.size() * 2);
            for (QChar c : text) {
                const char16_t u = c.unicode();
                out.append(char(u & 0xFF));
                out.append(char(u >> 8));
            }
            return out;
        }
        case Encoding::Utf8Bom:
            return text.toUtf8();
        case Encoding::Narrow:
            break;
        }
        return TextCodec::encode(text, narrowCodePage);
    }
    // Line ends are encoded like text, so in a UTF-16 file a CR LF takes four bytes.
    QByteArray eol() const { return encode(QStringLiteral("\r\n")); }
};

// Splits raw bytes into lines at LF (2-byte units for UTF-16), pairing each with its decoded
// text.
Document load(const QString& path, int codePage, bool wantBytes) {
    Document doc;
    doc.narrowCodePage = codePage;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return doc;
    doc.exists = true;
    QByteArray raw = f.readAll();

    QString text;
    // Bytes per code unit; the line-end scan below steps by it.
    int unit = 1;
    if (raw.startsWith(kUtf16Bom)) {
        doc.encoding = Encoding::Utf16Le;
        raw.remove(0, 2);
        unit = 2;
        // An odd byte count leaves one byte that is not a full unit. It goes to tail and is
        // appended unchanged after a rewrite.
        if (raw.size() % 2) {
            doc.tail = raw.right(1);
            raw.chop(1);
        }
        text.resize(raw.size() / 2);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(uchar(raw[2 * i]) | (uchar(raw[2 * i + 1]) << 8)));
    } else if (raw.startsWith(kUtf8Bom)) {
        doc.encoding = Encoding::Utf8Bom;
        raw.remove(0, 3);
        text = QString::fromUtf8(raw);
    } else {
        doc.encoding = Encoding::Narrow;
        // With codePage 0 or 65001 no test runs. For any other page, bytes that decode as UTF-8
        // without error override the page given to the constructor.
        if (codePage != 0 && codePage != 65001 && isValidUtf8(raw))
            doc.narrowCodePage = 65001;
        text = TextCodec::decode(raw, doc.narrowCodePage);
    }

    // Splitting at LF leaves a CR on the end of each CR LF line; both paths below remove it.
    const QStringList texts = text.split(u'\n');
    if (!wantBytes) {
        doc.lines.reserve(texts.size());
        // Reads need no bytes. The empty last piece that follows a final line end stays, which
        // does no harm because it is neither a header nor a key.
        for (const QString& t : texts)
            doc.lines.push_back({t.endsWith(u'\r') ? t.chopped(1) : t, {}, false});
        return doc;
    }

    // Byte lines; for ASCII-based code pages and UTF-16 a LF byte/unit is always a line end, so
    // the byte lines pair one to one with the decoded ones.
    QVector<QByteArray> byteLines;
    qsizetype start = 0;
    for (qsizetype i = 0; i + unit <= raw.size(); i += unit) {
        // In UTF-16 a line end is a 0x0A byte followed by 0x00 at an even offset, so the high byte
        // of some other character never matches.
        if (raw[i] == '\n' && (unit == 1 || raw[i + 1] == '\0')) {
            // Each byte line keeps its own line end, so an unchanged line is written back exactly.
            byteLines.push_back(raw.mid(start, i + unit - start));
            start = i + unit;
        }
    }
    byteLines.push_back(raw.mid(start));
    // When the counts differ, splitting the decoded whole and splitting the bytes disagree, so
    // each byte line is decoded on its own instead.
    const bool paired = byteLines.size() == texts.size();
    doc.lines.reserve(byteLines.size());
    for (qsizetype i = 0; i < byteLines.size(); ++i) {
        Line l;
        l.bytes = byteLines[i];
        // Only the last piece lacks a line end; it holds bytes only when the file does not end
        // with one.
        l.hasEol = i + 1 < byteLines.size();
        QString t;
        if (paired)
            t = texts[i];
        else if (doc.encoding == Encoding::Narrow)
            t = TextCodec::decode(l.bytes, doc.narrowCodePage);
        else
            t = QString::fromUtf8(l.bytes); // not reached for UTF-16: units pair exactly
        while (!t.isEmpty() && (t.endsWith(u'\n') || t.endsWith(u'\r')))
            t.chop(1);
        l.text = t;
        doc.lines.push_back(l);
    }
    // A file ending in a line end has an empty last "line" that holds nothing.
    if (!doc.lines.isEmpty() && doc.lines.last().bytes.isEmpty() && doc.lines.size() > 1)
        doc.lines.removeLast();
    // At this point "a\r\nb\r\n" has become "a" and "b", its empty third piece dropped; an empty
    // file keeps its one empty line, which writeStrings() then clears.
    return doc;
}

// The name of a section header line, or a null view when the line is no header.
bool sectionName(const QString& line, QStringView* name) {
    const QStringView t = trimmed(line);
    if (!t.startsWith(u'['))
        return false;
    // The last ']' closes the name, so "[a]b]" names "a]b"; a header with no ']' takes the rest of
    // the line, so "[main" names "main".
    const qsizetype close = t.lastIndexOf(u']');
    *name = trimmed(close > 0 ? t.mid(1, close - 1) : t.mid(1));
    return true;
}

// Splits a key line; false for blank and comment lines.
bool keyLine(const QString& line, QStringView* key, QStringView* value) {
    const QStringView t = trimmed(line);
    // Only ';' starts a comment; a line starting with '#' is read as a key.
    if (t.isEmpty() || t.startsWith(u';'))
        return false;
    const qsizetype eq = t.indexOf(u'=');
    // A line without '=' is a key with an empty value, so reading it gives an empty string instead
    // of the default.
    if (eq < 0) {
        *key = t;
        *value = {};
    } else {
        *key = trimmed(t.left(eq));
        *value = trimmed(t.mid(eq + 1));
    }
    return true;
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first header of `section`, or -1; `end` gets the index after its last line.
qsizetype findSection(const Document& doc, const QString& section, qsizetype* end) {
    qsizetype found = -1;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        QStringView name;
        if (!sectionName(doc.lines[i].text, &name))
            continue;
        // Once the section is found, the next header of any name ends it. A later header with the
        // same name is not merged, so keys under it are never read or written.
        if (found >= 0) {
            *end = i;
            return found;
        }
        if (sameName(name, section))
            found = i;
    }
    *end = doc.lines.size();
    return found;
}

QString cutValue(QStringView v) {
    // A value enclosed in one kind of quote loses the pair.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    // Quotes come off before the cut, so the limit applies to the inner text; a cut that would
    // leave half a surrogate pair drops that unit too, giving 510.
    if (v.size() > ProfileFile::kMaxValue) {
        v = v.left(ProfileFile::kMaxValue);
        if (v.back().isHighSurrogate())
            v.chop(1);
    }
    return v.toString();
}

} // namespace

ProfileFile::ProfileFile(QString path, int codePage)
    : m_path(std::move(path)), m_codePage(codePage) {}

QString ProfileFile::readString(const QString& section, const QString& key,
                                const QString& def) const {
    const Document doc = load(m_path, m_codePage, false);
    qsizetype end = 0;
    const qsizetype s = findSection(doc, section, &end);
    if (s < 0)
        return def;
    // The first matching key in the section wins; later duplicates are ignored.
    for (qsizetype i = s + 1; i < end; ++i) {
        QStringView k;
        QStringView v;
        if (keyLine(doc.lines[i].text, &k, &v) && sameName(k, key))
            return cutValue(v);
    }
    return def;
}

int ProfileFile::parseInt(const QString& text, int def) {
    const QStringView t = trimmed(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    // The position where digits must begin; if the scan stays there, no digit followed, as with
    // "-" alone.
    const qsizetype digits = i;
    qint64 v = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        v = v * 10 + (t[i].unicode() - u'0');
        // Allows up to INT_MAX + 1 so that "-2147483648" parses to INT_MIN; the check also stops a
        // long run of digits before qint64 overflows.
        if (v > qint64(INT_MAX) + 1)
            return def;
    }
    // The whole value must be the number: "12px", "0x10" or a bare sign are not integers.
    if (i == digits || i != t.size())
        return def;
    if (negative)
        v = -v;
    // A positive INT_MAX + 1, such as "2147483648", gives def.
    return v > INT_MAX ? def : int(v);
}

int ProfileFile::readInt(const QString& section, const QString& key, int def) const {
    const QString v = readString(section, key, QString());
    // A missing or empty value gives def without parsing.
    return v.isEmpty() ? def : parseInt(v, def);
}

bool ProfileFile::readBool(const QString& section, const QString& key, bool def) const {
    // Any non-zero integer reads as true. Text that is not an integer falls back to def, so "yes"
    // with def false reads as false.
    return readInt(section, key, def ? 1 : 0) != 0;
}

QStringList ProfileFile::sections() const {
    const Document doc = load(m_path, m_codePage, false);
    QStringList out;
    for (const Line& l : doc.lines) {
        QStringView name;
        // Case-insensitive repeats are dropped, keeping the spelling that comes first.
        if (sectionName(l.text, &name) && !out.contains(name.toString(), Qt::CaseInsensitive))
            out << name.toString();
    }
    return out;
}

QStringList ProfileFile::keys(const QString& section) const {
    const Document doc = load(m_path, m_codePage, false);
    qsizetype end = 0;
    const qsizetype s = findSection(doc, section, &end);
    QStringList out;
    // The s >= 0 test makes a missing section give an empty list.
    for (qsizetype i = s + 1; s >= 0 && i < end; ++i) {
        QStringView k;
        QStringView v;
        // A line such as "=x" has an empty key and is left out.
        if (keyLine(doc.lines[i].text, &k, &v) && !k.isEmpty() &&
            !out.contains(k.toString(), Qt::CaseInsensitive))
            out << k.toString();
    }
    return out;
}

bool ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
    return writeStrings(section, {{key, value}});
}

bool ProfileFile::writeStrings(const QString& section,
                               const QList<QPair<QString, QString>>& keyValues) {
    auto unsafe = [](const QString& s) {
        // A blank name, or one holding a line break, could not be found again by a read.
        return s.trimmed().isEmpty() || s.contains(u'\r') || s.contains(u'\n');
    };
    if (unsafe(section) || section.contains(u']'))
        return false;
    for (const auto& [key, value] : keyValues)
        if (unsafe(key) || key.contains(u'='))
            return false;

    // Held from load to commit so that writers in this process cannot overwrite each other's
    // changes; other processes are not covered.
    QMutexLocker lock(&g_writeMutex);
    Document doc = load(m_path, m_codePage, true);
    if (doc.lines.size() == 1 && doc.lines[0].bytes.isEmpty())
        doc.lines.clear(); // an empty file has no lines

    // Every new line ends in CR LF, encoded like the rest of the file.
    auto makeLine = [&doc](const QString& text) {
        Line l;
        l.text = text;
        l.bytes = doc.encode(text) + doc.eol();
        l.hasEol = true;
        return l;
    };
    // Adds CR LF to a line that lacks one (only the file's last can), so a line added after it
    // starts on a line of its own.
    auto endLine = [&doc](qsizetype i) {
        if (i >= 0 && i < doc.lines.size() && !doc.lines[i].hasEol) {
            doc.lines[i].bytes += doc.eol();
            doc.lines[i].hasEol = true;
        }
    };

    for (const auto& [key, value] : keyValues) {
        QString v = value;
        // The pair is replaced first, so CR LF becomes one blank, not two.
        v.replace(QLatin1String("\r\n"), QLatin1String(" "));
        v.replace(u'\r', u' ');
        v.replace(u'\n', u' ');

        qsizetype end = 0;
        // Looked up again for each key, because an earlier key may have created the section or
        // inserted lines that moved it.
        const qsizetype s = findSection(doc, section, &end);
        if (s < 0) {
            endLine(doc.lines.size() - 1);
            // A blank line separates a new section from earlier content, unless the file is empty
            // or already ends in a blank line.
            if (!doc.lines.isEmpty() && !trimmed(doc.lines.last().text).isEmpty())
                doc.lines.push_back(makeLine(QString()));
            doc.lines.push_back(makeLine(u'[' + section.trimmed() + u']'));
            doc.lines.push_back(makeLine(key.trimmed() + u'=' + v));
        } else {
            qsizetype found = -1;
            // lastFilled tracks the last non-blank line of the section, so a new key goes before
            // the blank lines that lead into the next section.
            qsizetype lastFilled = s;
            for (qsizetype i = s + 1; i < end; ++i) {
                QStringView k;
                QStringView val;
                if (!trimmed(doc.lines[i].text).isEmpty())
                    lastFilled = i;
                if (found < 0 && keyLine(doc.lines[i].text, &k, &val) && sameName(k, key))
                    found = i;
            }
            if (found >= 0) {
                QStringView k;
                QStringView val;
                keyLine(doc.lines[found].text, &k, &val);
                // The key keeps its spelling from the file, but the line is rebuilt as key=value,
                // so any spacing around '=' is not kept.
                doc.lines[found] = makeLine(k.toString() + u'=' + v);
            } else {
                endLine(lastFilled);
                doc.lines.insert(lastFilled + 1, makeLine(key.trimmed() + u'=' + v));
            }
        }
    }

    QByteArray out;
    // A file that did not exist is written without a mark, as narrow text.
    if (doc.exists && doc.encoding == Encoding::Utf16Le)
        out += kUtf16Bom;
    else if (doc.exists && doc.encoding == Encoding::Utf8Bom)
        out += kUtf8Bom;
    for (const Line& l : doc.lines)
        out += l.bytes;
    out += doc.tail;

    QSaveFile f(m_path);
    // When no temporary file can be made beside the target, QSaveFile writes to the target
    // directly, and that write is not atomic.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A short write discards the temporary file and leaves the original as it was.
    if (f.write(out) != out.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool ProfileFile::writeInt(const QString& section, const QString& key, int value) {
    return writeString(section, key, QString::number(value));
}

bool ProfileFile::writeBool(const QString& section, const QString& key, bool value) {
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace mirelo::store
