#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace mirelo::store {

// One finger's template as a terminal sends it: two halves of 169 bytes.
constexpr int kTemplateSize = 338;
constexpr int kTemplateHalfSize = 169;
// A template file without escapes: two packets of 180 bytes.
constexpr int kTemplateFileMinSize = 360;
// The most a template file may unescape to; a longer content is refused, not read past.
constexpr int kTemplateFileMaxContent = 512;

// Why a template file could not be written or read.
enum class TemplateFileError {
    None,
    WrongTemplateSize, // saving: the template is not 338 bytes
    Missing,           // loading: no such file
    Unreadable,        // the file could not be opened, read or written
    TooShort,          // fewer than 360 bytes in the file, or unescaped to fewer than 360
    TooLong,           // the content unescapes to more than 512 bytes
    BadChecksum,       // a packet's checksum does not match its bytes
};

// A short English text for diagnostics and the CLI's log; never shown in the window.
const char* errorText(TemplateFileError e);

// The file's bytes for a 338-byte template: for each half (kind 0x02, then 0x08) a packet
// C0, kind, five zeros, A9, the 169 bytes, the 16-bit sum of kind, A9 and the bytes (high byte
// first), C0. Data and checksum bytes C0 and DB are written as DB DC and DB DD. Empty when
// `tmpl` is not 338 bytes.
QByteArray encodeTemplateFile(const QByteArray& tmpl);

struct TemplateLoad {
    TemplateFileError error = TemplateFileError::None;
    QByteArray tmpl; // the 338 bytes when error is None

    bool ok() const { return error == TemplateFileError::None; }
};

// The template held in a file's bytes. The content is unescaped (DB marks an escape, DC and DD
// after a mark give C0 and DB; other bytes are copied as they are); both packets' checksums
// must hold, found at the middle and the end of the unescaped content; the template is the
// bytes 8..176 and 188..356 of that content.
TemplateLoad decodeTemplateFile(const QByteArray& file);

// AppDir + "Template/" + employee number + "_" + (finger - 1) + ".ftm"; finger is 1 or 2.
QString templateFilePath(const QString& userid, int finger);

// Writes the file for `tmpl`, replacing one that is there. The bytes go to a file beside the
// target that replaces it only when complete, so a failed write leaves no half file.
TemplateFileError saveTemplateFile(const QString& path, const QByteArray& tmpl);
// Reads and decodes a template file.
TemplateLoad loadTemplateFile(const QString& path);

} // namespace mirelo::store
