#pragma once
#include <QByteArray>
#include <QString>

namespace mirelo::store {

// Converts between Unicode text and the bytes of a Windows code page (936 for the terminals'
// texts, the language's PageCode for exports, ...). Code page 0 is the system code page: the
// ANSI code page on Windows, UTF-8 elsewhere. Characters the code page cannot hold become '?',
// bytes that are not valid in it become U+FFFD, as the Windows converters do; nothing is dropped
// silently and nothing overruns.
class TextCodec {
public:
    explicit TextCodec(int codePage = 0);

    int codePage() const { return m_codePage; }
    // False for a code page number we have no converter for; such a codec falls back to UTF-8.
    bool isValid() const;

    QByteArray fromUnicode(const QString& text) const;
    QString toUnicode(const QByteArray& bytes) const;

    static QByteArray encode(const QString& text, int codePage) {
        return TextCodec(codePage).fromUnicode(text);
    }
    static QString decode(const QByteArray& bytes, int codePage) {
        return TextCodec(codePage).toUnicode(bytes);
    }

    // The converter name of a Windows code page number, or an empty array when unknown.
    // 0 and 65001 give "UTF-8" on systems whose narrow texts are UTF-8.
    static QByteArray converterName(int codePage);

private:
    int m_codePage;
};

} // namespace mirelo::store
