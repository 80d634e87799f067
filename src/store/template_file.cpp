/*
 * Turns one finger's 338-byte template into a two-packet file and back. encodeTemplateFile builds
 * one packet per half with appendPacket, which sums each byte before appendEscaped escapes it.
 * decodeTemplateFile first unescapes the whole file into a capped buffer, then verifies each
 * packet's sum with checksumHolds and cuts both halves out at fixed offsets. saveTemplateFile and
 * loadTemplateFile add the file input and output, and report a TemplateFileError that errorText
 * turns into text.
 */
#include "store/template_file.h"

#include "store/app_dir.h"

#include <QFile>
#include <QSaveFile>

namespace mirelo::store {

namespace {

constexpr char kPacketEdge = char(0xC0);
constexpr char kEscape = char(0xDB);
constexpr char kEscapedEdge = char(0xDC);
constexpr char kEscapedEscape = char(0xDD);
constexpr unsigned char kHalfLength = 0xA9; // 169

void appendEscaped(QByteArray& out, char b) {
    if (b == kPacketEdge) {
        out.append(kEscape);
        out.append(kEscapedEdge);
    } else if (b == kEscape) {
        out.append(kEscape);
        out.append(kEscapedEscape);
    } else {
        out.append(b);
    }
}

void appendPacket(QByteArray& out, unsigned char kind, const char* half) {
    // The sum starts with the kind and length bytes; the five zero bytes add nothing. For kind
    // 0x02 it starts at 2 + 169 = 171. Each half byte is added as unsigned before it is escaped,
    // so the stored sum is over the raw bytes, wrapping at 16 bits.
    quint16 sum = quint16(kind + kHalfLength);
    out.append(kPacketEdge);
    out.append(char(kind));
    out.append(5, '\0');
    out.append(char(kHalfLength));
    for (int i = 0; i < kTemplateHalfSize; ++i) {
        sum = quint16(sum + quint8(half[i]));
        appendEscaped(out, half[i]);
    }
    // The checksum bytes go through escaping too, since either of them can be C0 or DB.
    appendEscaped(out, char(sum >> 8));
    appendEscaped(out, char(sum & 0xFF));
    out.append(kPacketEdge);
}

// The 16-bit sum of content[from..to] matches the two bytes after `to`, high byte first.
bool checksumHolds(const QByteArray& content, int from, int to) {
    quint16 sum = 0;
    for (int i = from; i <= to; ++i)
        sum = quint16(sum + quint8(content[i]));
    // Needs two bytes after `to`. The decoder's 360-byte minimum provides them for both packets.
    const quint16 stored = quint16((quint8(content[to + 1]) << 8) | quint8(content[to + 2]));
    return sum == stored;
}

} // namespace

const char* errorText(TemplateFileError e) {
    switch (e) {
    case TemplateFileError::None:
        return "no error";
    case TemplateFileError::WrongTemplateSize:
        return "a template must be 338 bytes";
    case TemplateFileError::Missing:
        return "no template file";
    case TemplateFileError::Unreadable:
        return "the template file could not be read or written";
    case TemplateFileError::TooShort:
        return "the template file is too short";
    case TemplateFileError::TooLong:
        return "the template file unescapes to more than 512 bytes";
    case TemplateFileError::BadChecksum:
        return "a checksum of the template file is wrong";
    }
    return "unknown template file error";
}

QByteArray encodeTemplateFile(const QByteArray& tmpl) {
    if (tmpl.size() != kTemplateSize)
        return {};
    QByteArray out;
    out.reserve(kTemplateFileMinSize + 32);
    appendPacket(out, 0x02, tmpl.constData());
    appendPacket(out, 0x08, tmpl.constData() + kTemplateHalfSize);
    return out;
}

TemplateLoad decodeTemplateFile(const QByteArray& file) {
    TemplateLoad r;
    if (file.size() < kTemplateFileMinSize) {
        r.error = TemplateFileError::TooShort;
        return r;
    }
    QByteArray content;
    content.reserve(kTemplateFileMaxContent);
    bool marked = false;
    for (char b : file) {
        // An escape byte only sets the mark and is never copied itself. A following DC or DD is
        // replaced and clears the mark.
        if (b == kEscape) {
            marked = true;
            continue;
        }
        if (marked && b == kEscapedEdge) {
            b = kPacketEdge;
            marked = false;
        } else if (marked && b == kEscapedEscape) {
            b = kEscape;
            marked = false;
        }
        // The cap is checked before each append, so content never grows past 512 bytes.
        if (content.size() == kTemplateFileMaxContent) {
            r.error = TemplateFileError::TooLong;
            return r;
        }
        content.append(b);
    }
    // A well-formed file unescapes to exactly two 180-byte packets. Less than that cannot hold
    // both halves and their checksums (a file padded with escape bytes can shrink below it).
    const int n = int(content.size());
    if (n < kTemplateFileMinSize) {
        r.error = TemplateFileError::TooShort;
        return r;
    }
    // Example for a 360-byte content: h = 180. The first sum covers indices 1..176 and is stored
    // at 177 and 178. The second covers 181..356 and is stored at 357 and 358. The halves are read
    // from 8 and 188, each 8 bytes past its packet's start.
    const int h = n / 2;
    if (!checksumHolds(content, 1, h - 4) || !checksumHolds(content, h + 1, n - 4)) {
        r.error = TemplateFileError::BadChecksum;
        return r;
    }
    r.tmpl = content.mid(8, kTemplateHalfSize) + content.mid(188, kTemplateHalfSize);
    return r;
}

QString templateFilePath(const QString& userid, int finger) {
    // Finger 1 becomes suffix 0: user "12" with finger 2 gives AppDir + "Template/12_1.ftm".
    return appDir() + QStringLiteral("Template/%1_%2.ftm").arg(userid).arg(finger - 1);
}

TemplateFileError saveTemplateFile(const QString& path, const QByteArray& tmpl) {
    const QByteArray bytes = encodeTemplateFile(tmpl);
    if (bytes.isEmpty())
        return TemplateFileError::WrongTemplateSize;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return TemplateFileError::Unreadable;
    return TemplateFileError::None;
}

TemplateLoad loadTemplateFile(const QString& path) {
    TemplateLoad r;
    QFile f(path);
    // Checking existence first tells a missing file apart from one that exists but cannot be
    // opened.
    if (!f.exists()) {
        r.error = TemplateFileError::Missing;
        return r;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = TemplateFileError::Unreadable;
        return r;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        r.error = TemplateFileError::Unreadable;
        return r;
    }
    return decodeTemplateFile(bytes);
}

} // namespace mirelo::store
