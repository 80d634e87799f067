/*
 * Wraps a scanner library loaded at run time behind the FingerScanner calls. load() opens the
 * library once and resolves each entry point into a Calls table, which is kept only when all nine
 * resolve, so loaded() (a non-null table) means every pointer can be called. findDevice and
 * openDevice trigger that load, while the other calls only check loaded() and fail quietly before
 * it, so a device must be found or opened first. Each call turns Qt buffers into writable byte
 * pointers, narrows indices and counts to 16 bits, and maps the library's return codes to bools or
 * indices.
 */
#include "personnel/scanner/library_scanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <type_traits>

// The library's calls take and return 16-bit integers. 32-bit Windows libraries of this kind
// use the stdcall convention; elsewhere there is one convention.
#if defined(Q_OS_WIN) && defined(Q_PROCESSOR_X86_32)
#define MIRELO_SCANNER_CALL __stdcall
#else
#define MIRELO_SCANNER_CALL
#endif

namespace mirelo::personnel {

namespace {

using FindDevice = qint16(MIRELO_SCANNER_CALL*)(char* buffer1024);
using OpenDevice = qint16(MIRELO_SCANNER_CALL*)(qint16 index, void* window);
using CloseDevice = qint16(MIRELO_SCANNER_CALL*)(qint16 index);
using GetImage = qint16(MIRELO_SCANNER_CALL*)(qint16 index, unsigned char* image, qint16* finger);
using Process = qint16(MIRELO_SCANNER_CALL*)(unsigned char* image, unsigned char* feature,
                                             unsigned char* work, qint16, qint16);
using SaveHueBmpFile = qint16(MIRELO_SCANNER_CALL*)(const char* fileName, unsigned char* image);
using Match = qint16(MIRELO_SCANNER_CALL*)(unsigned char* a, unsigned char* b, qint16 level);
using MatchN = qint16(MIRELO_SCANNER_CALL*)(unsigned char* feature, unsigned char* table,
                                            qint16 count, qint16 level);
using UnpackFeature = qint16(MIRELO_SCANNER_CALL*)(unsigned char* raw, unsigned char* feature,
                                                   unsigned char* second);

// The same level is passed to both single and one-to-many matching.
constexpr qint16 kLevel = 9;

} // namespace

// Pointers resolved from the library; m_calls holds this table only when every one was found, so
// no call site checks a single pointer for null.
struct LibraryScanner::Calls {
    FindDevice findDevice = nullptr;
    OpenDevice openDevice = nullptr;
    CloseDevice closeDevice = nullptr;
    GetImage getImage = nullptr;
    Process process = nullptr;
    SaveHueBmpFile saveHueBmpFile = nullptr;
    Match match = nullptr;
    MatchN matchN = nullptr;
    UnpackFeature unpackFeature = nullptr;
};

// The work buffer is sized to one image once, so process() reuses it on every call instead of
// allocating.
LibraryScanner::LibraryScanner(QString fileName)
    : m_library(fileName), m_work(kScannerImageBytes, '\0') {}

LibraryScanner::~LibraryScanner() {
    // m_calls is an owning raw pointer and is null when loading failed, which delete accepts.
    delete m_calls;
}

bool LibraryScanner::load() {
    // A second call returns the first outcome without retrying, so a library that appears after a
    // failed attempt is not picked up by this object.
    if (m_tried)
        return loaded();
    m_tried = true;
    if (!m_library.load()) {
        m_problem = m_library.errorString();
        return false;
    }
    // A partial table lives in a unique_ptr so it is freed on its own when a name is missing.
    auto calls = std::make_unique<Calls>();
    QStringList missing;
    auto resolve = [&](auto& fn, const char* name) {
        // Casts the address to the exact pointer type of the field being filled, so one lambda
        // serves every signature; each missing name is collected, and two missing calls give a
        // problem such as "X lacks A, B".
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(m_library.resolve(name));
        if (!fn)
            missing << QString::fromLatin1(name);
    };
    resolve(calls->findDevice, "KvrFindDevice");
    resolve(calls->openDevice, "KvrOpenDevice");
    resolve(calls->closeDevice, "KvrCloseDevice");
    resolve(calls->getImage, "KvrGetImage");
    resolve(calls->process, "KvrProcess");
    resolve(calls->saveHueBmpFile, "KvrSaveHueBMPFile");
    resolve(calls->match, "KvrMatch");
    resolve(calls->matchN, "KvrMatchN");
    resolve(calls->unpackFeature, "KvrUnpackFeature");
    if (!missing.isEmpty()) {
        m_problem = QStringLiteral("%1 lacks %2").arg(m_library.fileName(), missing.join(", "));
        // m_calls stays null, so loaded() stays false and, with m_tried set, every later load()
        // returns false.
        m_library.unload();
        return false;
    }
    // Ownership moves from the unique_ptr to m_calls, which the destructor deletes.
    m_calls = calls.release();
    return true;
}

int LibraryScanner::findDevice() {
    if (!load())
        return 0;
    // The library gets a 1024-byte scratch buffer whose contents are dropped; only its return
    // value is passed on.
    QByteArray buffer(1024, '\0');
    return m_calls->findDevice(buffer.data());
}

bool LibraryScanner::openDevice(int index, quintptr window) {
    if (!load())
        return false;
    // Only -1 counts as failure; the window handle travels as an integer and is cast back to a
    // pointer for the library.
    return m_calls->openDevice(qint16(index), reinterpret_cast<void*>(window)) != -1;
}

void LibraryScanner::closeDevice(int index) {
    if (loaded())
        m_calls->closeDevice(qint16(index));
}

bool LibraryScanner::getImage(int index, QByteArray& image) {
    if (!loaded())
        return false;
    // A buffer of the wrong size is replaced by a zeroed one of exactly kScannerImageBytes before
    // the library writes into it.
    if (image.size() != kScannerImageBytes)
        image = QByteArray(kScannerImageBytes, '\0');
    qint16 finger = 0;
    m_calls->getImage(qint16(index), reinterpret_cast<unsigned char*>(image.data()), &finger);
    // Success is judged by the finger flag the library sets, not by the call's return code.
    return finger != 0;
}

bool LibraryScanner::process(const QByteArray& image, Feature& feature) {
    if (!loaded() || image.size() != kScannerImageBytes)
        return false;
    QByteArray in = image; // the library takes a writable buffer
    // The result goes to a local so `feature` is left untouched when extraction returns non-zero.
    Feature out{};
    const qint16 r = m_calls->process(reinterpret_cast<unsigned char*>(in.data()), out.data(),
                                      reinterpret_cast<unsigned char*>(m_work.data()), 1, 1);
    if (r != 0)
        return false;
    feature = out;
    return true;
}

QByteArray LibraryScanner::imageBmp(const QByteArray& image) {
    if (!loaded() || image.size() != kScannerImageBytes)
        return {};
    // The library writes the picture only as a file: a private folder of our own keeps it from
    // the current folder, which may be read-only or shared.
    QTemporaryDir dir;
    // Without a usable temporary folder there is nowhere for the file, so an empty array is
    // returned.
    if (!dir.isValid())
        return {};
    // The file and its folder are removed when `dir` goes out of scope, after the bytes have been
    // read.
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Finger.bmp"));
    QByteArray in = image;
    // The path is converted to native separators and the local file-name encoding because the
    // library takes a plain char path; a failed write shows up only as a file that cannot be
    // opened.
    m_calls->saveHueBmpFile(QFile::encodeName(QDir::toNativeSeparators(path)).constData(),
                            reinterpret_cast<unsigned char*>(in.data()));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool LibraryScanner::match(const Feature& a, const Feature& b) {
    if (!loaded())
        return false;
    // Copies are made because the library takes non-const pointers; a return of zero means the two
    // match.
    Feature x = a, y = b;
    return m_calls->match(x.data(), y.data(), kLevel) == 0;
}

int LibraryScanner::matchN(const Feature& f, const MatchTable& table) {
    if (!loaded() || table.count() == 0)
        return -1;
    Feature x = f;
    // The library reads the table; the copy is ours only in type.
    auto* entries = const_cast<unsigned char*>(table.features());
    const int r = m_calls->matchN(x.data(), entries, qint16(table.count()), kLevel);
    // Any result outside 0..count-1 becomes -1, so callers can index the table with any
    // non-negative result: with count 3, a result of 3 gives -1.
    return r >= 0 && r < table.count() ? r : -1;
}

bool LibraryScanner::unpackFeature(const QByteArray& file, Feature& feature) {
    // Larger files are rejected, and shorter ones are copied into a zero-filled buffer of exactly
    // kTemplateReadBuffer bytes, so the library always reads a full buffer.
    if (!loaded() || file.size() > kTemplateReadBuffer)
        return false;
    QByteArray raw(kTemplateReadBuffer, '\0');
    std::memcpy(raw.data(), file.constData(), size_t(file.size()));
    Feature first{}, second{};
    if (m_calls->unpackFeature(reinterpret_cast<unsigned char*>(raw.data()), first.data(),
                               second.data()) != 0)
        return false;
    // Only the first of the two unpacked features is returned.
    feature = first;
    return true;
}

} // namespace mirelo::personnel
