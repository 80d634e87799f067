/*
 * Converts text between QString and code-page bytes, with the Win32 converters on Windows and
 * iconv elsewhere. On Windows a code page that Windows rejects is replaced by UTF-8. Elsewhere
 * converterName maps the number to an iconv name. UTF-8 and unknown numbers go through Qt's own
 * UTF-8 functions. Other names go through an Iconv handle and runIconv, whose callbacks write '?'
 * or U+FFFD at each bad spot and say how far to skip.
 */
#include "store/text_codec.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <iconv.h>
#endif

namespace mirelo::store {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

#ifndef Q_OS_WIN
// UTF-16 in the host's byte order, i.e. the layout of QString's buffer.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kUtf16Host = "UTF-16LE";
#else
constexpr const char* kUtf16Host = "UTF-16BE";
#endif

// Code page 0 counts as UTF-8 here, matching converterName's case 0 outside Windows.
bool isUtf8(int codePage) {
    return codePage == 0 || codePage == 65001;
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok())
            iconv_close(m_cd);
    }
    // With copying deleted, two objects can never close the same handle.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure by returning (iconv_t)-1, so that value marks a handle that must
    // be neither used nor closed.
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Runs one conversion to the end of the input; `onBad` is told how the input went wrong
// (EILSEQ: invalid here, EINVAL: cut short at the end) and returns how many input bytes to skip
// after writing its replacement into `out`.
template <typename OnBad>
void runIconv(iconv_t cd, const char* in, size_t inLeft, QByteArray& out, OnBad onBad) {
    char* src = const_cast<char*>(in);
    // Twice the input plus 16 bytes, and at least 64, is room for most conversions in one call.
    // Larger output is flushed in rounds through E2BIG.
    QByteArray buf(qMax<qsizetype>(64, qsizetype(inLeft) * 2 + 16), Qt::Uninitialized);
    while (inLeft > 0) {
        char* dst = buf.data();
        size_t outLeft = size_t(buf.size());
        const size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
        // Whatever iconv wrote before it stopped is appended on every round, error or not, so no
        // converted bytes are lost.
        out.append(buf.constData(), buf.size() - qsizetype(outLeft));
        if (r != size_t(-1))
            break;
        if (errno == E2BIG)
            continue; // buffer full: flushed above, go on
        const size_t skip = onBad(errno, src, inLeft, out);
        // A skip of zero would repeat the same failure forever, and a skip past inLeft would run
        // off the input, so either ends the conversion.
        if (skip == 0 || skip > inLeft)
            break;
        src += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // reset shift state after a bad sequence
    }
}
#endif

} // namespace

TextCodec::TextCodec(int codePage) : m_codePage(codePage) {}

QByteArray TextCodec::converterName(int cp) {
    switch (cp) {
#ifndef Q_OS_WIN
    case 0:
#endif
    case 65001:
        return "UTF-8";
    case 936:
        return "CP936";
    case 54936:
        return "GB18030";
    case 950:
        return "CP950";
    case 932:
        return "CP932";
    case 949:
        return "CP949";
    case 1361:
        return "JOHAB";
    case 874:
        return "CP874";
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 20932:
    case 51932:
        return "EUC-JP";
    case 51949:
        return "EUC-KR";
    case 10000:
        return "MACINTOSH";
    case 28603:
        return "ISO-8859-13";
    case 28605:
        return "ISO-8859-15";
    default:
        break;
    }
    // Example: 1252 gives "CP1252", and 28595 gives "ISO-8859-5".
    if (cp >= 1250 && cp <= 1258)
        return "CP" + QByteArray::number(cp);
    if (cp >= 28591 && cp <= 28599)
        return "ISO-8859-" + QByteArray::number(cp - 28590);
    switch (cp) {
    case 437:
    case 737:
    case 775:
    case 850:
    case 852:
    case 855:
    case 857:
    case 860:
    case 861:
    case 862:
    case 863:
    case 864:
    case 865:
    case 866:
    case 869:
        return "CP" + QByteArray::number(cp);
    default:
        return {};
    }
}

#ifdef Q_OS_WIN

bool TextCodec::isValid() const {
    return m_codePage == 0 || IsValidCodePage(UINT(m_codePage));
}

QByteArray TextCodec::fromUnicode(const QString& text) const {
    if (text.isEmpty())
        return {};
    // Code page 0 passes isValid and goes to Windows unchanged, where 0 means the ANSI code page.
    const UINT cp = isValid() ? UINT(m_codePage) : CP_UTF8;
    const auto* src = reinterpret_cast<const wchar_t*>(text.utf16());
    // The first call, with no buffer, returns the byte count needed; the second fills a buffer of
    // exactly that size.
    const int n = WideCharToMultiByte(cp, 0, src, int(text.size()), nullptr, 0, nullptr, nullptr);
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(cp, 0, src, int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

QString TextCodec::toUnicode(const QByteArray& bytes) const {
    if (bytes.isEmpty())
        return {};
    const UINT cp = isValid() ? UINT(m_codePage) : CP_UTF8;
    const int n = MultiByteToWideChar(cp, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(cp, 0, bytes.constData(), int(bytes.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

#else

bool TextCodec::isValid() const {
    const QByteArray name = converterName(m_codePage);
    if (name.isEmpty())
        return false;
    if (name == "UTF-8")
        return true;
    // Opens a converter only to learn whether iconv accepts the name; it is closed again at once.
    return Iconv(name.constData(), kUtf16Host).ok();
}

QByteArray TextCodec::fromUnicode(const QString& text) const {
    if (text.isEmpty())
        return {};
    const QByteArray name = converterName(m_codePage);
    if (isUtf8(m_codePage) || name.isEmpty() || name == "UTF-8")
        return text.toUtf8();
    Iconv cd(name.constData(), kUtf16Host);
    if (!cd.ok())
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size() * 2);
    // The length is given in bytes, two per UTF-16 unit, so a 5-character text passes 10.
    runIconv(cd.handle(), reinterpret_cast<const char*>(text.utf16()), size_t(text.size()) * 2, out,
             [](int, const char* at, size_t left, QByteArray& o) -> size_t {
                 // One character the code page lacks (a surrogate pair counts as one).
                 o.append('?');
                 if (left >= 4) {
                     char16_t c = 0;
                     char16_t d = 0;
                     std::memcpy(&c, at, 2);
                     std::memcpy(&d, at + 2, 2);
                     if (QChar::isHighSurrogate(c) && QChar::isLowSurrogate(d))
                         return 4;
                 }
                 // With fewer than four bytes left, or no surrogate pair, one UTF-16 unit is
                 // skipped. A whole pair turns into a single '?'.
                 return 2;
             });
    return out;
}

QString TextCodec::toUnicode(const QByteArray& bytes) const {
    if (bytes.isEmpty())
        return {};
    const QByteArray name = converterName(m_codePage);
    if (isUtf8(m_codePage) || name.isEmpty() || name == "UTF-8")
        return QString::fromUtf8(bytes);
    Iconv cd(kUtf16Host, name.constData());
    if (!cd.ok())
        return QString::fromUtf8(bytes);
    QByteArray out;
    out.reserve(bytes.size() * 2);
    runIconv(cd.handle(), bytes.constData(), size_t(bytes.size()), out,
             [](int err, const char*, size_t left, QByteArray& o) -> size_t {
                 const char16_t r = kReplacement;
                 o.append(reinterpret_cast<const char*>(&r), 2);
                 // A sequence cut short at the end: nothing more can follow it.
                 return err == EINVAL ? left : 1;
             });
    // out holds host-order UTF-16, so half its byte count is the character count, and the bytes
    // copy straight into the QString.
    QString text(out.size() / 2, Qt::Uninitialized);
    std::memcpy(text.data(), out.constData(), size_t(text.size()) * 2);
    return text;
}

#endif

} // namespace mirelo::store
