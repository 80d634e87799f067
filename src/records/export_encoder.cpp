#include "records/export_encoder.h"

namespace mirelo::records {

void appendUtf8(QStringView text, QByteArray& out) {
    // A fresh stateless encoder per call is cheap and keeps the function free of shared state.
    QStringEncoder enc(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype old = out.size();
    out.resize(old + enc.requiredSpace(text.size()));
    char* end = enc.appendToBuffer(out.data() + old, text);
    out.resize(end - out.constData());
}

ExportEncoder::ExportEncoder(int codePage)
    : m_codePage(codePage), m_utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless) {
    store::TextCodec codec(codePage);
    // A code page without converter falls back to UTF-8 in the store's codec as well.
    m_isUtf8 = !codec.isValid() || store::TextCodec::converterName(codePage) == "UTF-8";
    if (!m_isUtf8)
        m_codec.emplace(codec);
}

void ExportEncoder::append(QStringView text, QByteArray& out) {
    if (m_isUtf8) {
        const qsizetype old = out.size();
        out.resize(old + m_utf8.requiredSpace(text.size()));
        char* end = m_utf8.appendToBuffer(out.data() + old, text);
        out.resize(end - out.constData());
        return;
    }
    out.append(m_codec->fromUnicode(text.toString()));
}

} // namespace mirelo::records
