#pragma once
#include "store/text_codec.h"

#include <QByteArray>
#include <QStringEncoder>
#include <QStringView>
#include <optional>

namespace mirelo::records {

// Turns the lines of text and CSV exports into the bytes of the language's code page. UTF-8,
// the common case, is appended straight into the output buffer; other code pages go through
// the store's converter.
class ExportEncoder {
public:
    // codePage: the language's PageCode (0 = the system code page, UTF-8 outside Windows).
    explicit ExportEncoder(int codePage = 0);

    int codePage() const { return m_codePage; }
    // True when the bytes written are UTF-8 (then a CSV file starts with a byte-order mark).
    bool isUtf8() const { return m_isUtf8; }

    void append(QStringView text, QByteArray& out);

private:
    int m_codePage;
    bool m_isUtf8;
    QStringEncoder m_utf8;
    std::optional<store::TextCodec> m_codec;
};

// Appends `text` as UTF-8 to `out`, reusing out's storage.
void appendUtf8(QStringView text, QByteArray& out);

} // namespace mirelo::records
