/*
 * Writes an .xlsx export through the workbook library in constant memory, into a hidden part file
 * beside the target that replaces the target only on success. open() reserves the part file and
 * starts the workbook. writeHeader() and writeRow() fill sheets, starting a new sheet with the
 * remembered header when one is full. Every row that gets a cell is counted, and close() runs
 * finish(), which closes the workbook, inflates each sheet to check its checksum, closing tag and
 * row count, syncs the file to disk and renames it over the target. Any failure, and the
 * destructor, ends in discard(), which frees the workbook and deletes the part file.
 */
#include "records/xlsx_export_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef MIRELO_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#include <zlib.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace mirelo::records {

// Kept between 2 and the sheet format's row limit: a later sheet needs room for its repeated
// header and at least one record. For example, 0 becomes 2 and 5,000,000 becomes 1,048,576.
XlsxExportWriter::XlsxExportWriter(quint32 rowsPerSheet)
    : m_rowsPerSheet(std::max<quint32>(2, std::min(rowsPerSheet, kSheetRows))) {}

XlsxExportWriter::~XlsxExportWriter() {
    // A writer dropped without a successful close() frees its workbook and deletes the part file,
    // so a half-written export never takes the target's place.
    discard();
}

bool XlsxExportWriter::available() {
#ifdef MIRELO_HAVE_XLSXWRITER
    return true;
#else
    return false;
#endif
}

#ifdef MIRELO_HAVE_XLSXWRITER

namespace {

// A name for the workbook being written, beside the target, that no file has yet.
QString partNameFor(const QString& path) {
    // Eight random hex digits after a dot-prefixed name. The file sits in the target's own folder
    // so that the final rename stays on one filesystem. After 100 names that are all taken, the
    // result is empty and open() fails.
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = target.absoluteDir().filePath(
            QStringLiteral(".%1.%2.part")
                .arg(target.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(name))
            return name;
    }
    return {};
}

// The fields of a zip record are little-endian, read byte by byte so that neither the host's byte
// order nor alignment matters.
quint32 le32(const uchar* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 le16(const uchar* p) {
    return quint16(p[0] | p[1] << 8);
}

// Reads a finished workbook back: the zip directory, and each worksheet inflated, checked
// against its checksum and for its closing tag, its rows counted. Empty when every sheet is
// whole and the sheets hold `rows` rows; else what is wrong.
QString checkWorkbook(const QString& path, qint64 rows) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    const qint64 size = f.size();
    // The end record of the directory: the file carries no comment, so it is the last 22
    // bytes.
    if (size < 22 || !f.seek(size - 22))
        return QStringLiteral("the workbook is cut off");
    const QByteArray end = f.read(22);
    const auto* e = reinterpret_cast<const uchar*>(end.constData());
    // Without the end record's signature in the last 22 bytes, the file is not a finished
    // workbook.
    if (end.size() != 22 || le32(e) != 0x06054b50)
        return QStringLiteral("the workbook is cut off");
    const quint16 entries = le16(e + 10);
    const quint32 dirSize = le32(e + 12);
    const quint32 dirAt = le32(e + 16);
    // The directory has to end exactly where the end record begins; extra bytes, a short file or
    // an offset past the end all fail this check.
    if (qint64(dirAt) + dirSize + 22 != size || !f.seek(dirAt))
        return QStringLiteral("the workbook's directory is damaged");
    const QByteArray dir = f.read(dirSize);
    if (dir.size() != qsizetype(dirSize))
        return QStringLiteral("the workbook's directory is damaged");
    qint64 rowsFound = 0;
    qsizetype at = 0;
    // Walks the directory's fixed 46-byte entries, each followed by its name, extra field and
    // comment. Entries that are not worksheets (styles, shared parts) are skipped after the offset
    // moves on.
    for (int i = 0; i < entries; ++i) {
        const auto* c = reinterpret_cast<const uchar*>(dir.constData()) + at;
        if (at + 46 > dir.size() || le32(c) != 0x02014b50)
            return QStringLiteral("the workbook's directory is damaged");
        const quint16 method = le16(c + 10);
        const quint32 crc = le32(c + 16);
        const quint32 packed = le32(c + 20);
        const quint16 nameLen = le16(c + 28);
        const quint16 extraLen = le16(c + 30);
        const quint16 commentLen = le16(c + 32);
        const quint32 local = le32(c + 42);
        const QByteArray name = dir.mid(at + 46, nameLen);
        at += 46 + nameLen + extraLen + commentLen;
        if (!name.startsWith("xl/worksheets/sheet"))
            continue;
        uchar head[30];
        // The data starts after the local header's own name and extra lengths, which can differ
        // from the directory's, so the offset is taken from the local header.
        if (!f.seek(local) || f.read(reinterpret_cast<char*>(head), 30) != 30 ||
            le32(head) != 0x04034b50 ||
            !f.seek(qint64(local) + 30 + le16(head + 26) + le16(head + 28)))
            return QStringLiteral("the workbook's sheet %1 is damaged")
                .arg(QString::fromLatin1(name));
        z_stream z{};
        // Only deflated sheets can be checked. A negative window size makes zlib read raw deflate
        // data with no zlib header, as it is stored in a zip entry.
        if (method != 8 || inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return QStringLiteral("the workbook's sheet %1 cannot be read")
                .arg(QString::fromLatin1(name));
        QByteArray tail; // the last bytes inflated, carried over to find tags across chunks
        uLong sum = crc32(0, nullptr, 0);
        quint32 left = packed;
        int rc = Z_OK;
        QByteArray in;
        QByteArray out(256 * 1024, Qt::Uninitialized);
        while (rc != Z_STREAM_END) {
            if (z.avail_in == 0) {
                if (left == 0)
                    break;
                in = f.read(std::min<quint32>(left, 256 * 1024));
                if (in.isEmpty())
                    break;
                left -= quint32(in.size());
                z.next_in = reinterpret_cast<Bytef*>(in.data());
                z.avail_in = uInt(in.size());
            }
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END)
                break;
            const qsizetype got = out.size() - z.avail_out;
            sum = crc32(sum, reinterpret_cast<const Bytef*>(out.constData()), uInt(got));
            // The last 16 bytes of the previous chunk are put in front of this one, so a "<row "
            // tag split across chunks is still found. Subtracting the tail's own count stops a tag
            // inside the tail from being counted twice.
            QByteArray chunk = tail + QByteArray::fromRawData(out.constData(), got);
            rowsFound += chunk.count("<row ") - tail.count("<row ");
            tail = chunk.right(16);
        }
        inflateEnd(&z);
        // A sheet is whole only when inflate reached the stream's end, the CRC of all inflated
        // bytes matches the directory's value, and the last bytes, after trailing whitespace,
        // close the worksheet; input that runs out early leaves rc short of Z_STREAM_END.
        if (rc != Z_STREAM_END || sum != crc || !tail.trimmed().endsWith("</worksheet>"))
            return QStringLiteral("the workbook's sheet %1 is cut off")
                .arg(QString::fromLatin1(name));
    }
    // Compares against the rows that received a cell, repeated headers included, across all sheets
    // together.
    if (rowsFound != rows)
        return QStringLiteral("the workbook holds %1 of its %2 rows").arg(rowsFound).arg(rows);
    return {};
}

// Makes the file lasting on the disk; a write the disk could not take shows here at the
// latest.
QString syncFile(const QString& path) {
#ifdef Q_OS_UNIX
    // fsync needs a descriptor, so the finished file is opened again read-only just to sync it.
    // Off Unix nothing is synced and no error is reported.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const int rc = ::fsync(fd);
    // errno is saved before close(), which may overwrite it.
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        return QString::fromLocal8Bit(std::strerror(err));
#else
    Q_UNUSED(path);
#endif
    return {};
}

} // namespace

bool XlsxExportWriter::open(const QString& path) {
    // Reusing a writer first drops any workbook and part file from an earlier open() and resets
    // the counters that finish() checks.
    discard();
    m_error.clear();
    m_header.clear();
    m_rowsWithCells = 0;
    m_firstErrno = 0;
    m_target = QFileInfo(path).absoluteFilePath();
    m_partPath = partNameFor(m_target);
    if (m_partPath.isEmpty()) {
        m_error = QStringLiteral("cannot name a new file beside %1").arg(m_target);
        return false;
    }
    {
        // The workbook reaches the disk only when it is closed; find out now, not after the
        // last record, whether a file can be made there.
        QFile probe(m_partPath);
        // NewOnly fails if the name has been taken since partNameFor checked, so the file created
        // here also reserves the name until the workbook writes over it.
        if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_error = probe.errorString();
            m_partPath.clear();
            return false;
        }
    }
    // Kept in members so that the buffers handed to the library stay valid for as long as the
    // workbook is open.
    m_path = QFile::encodeName(m_partPath);
    m_tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options opts{};
    // Rows go to scratch files in the temporary folder rather than memory, which is why a full
    // disk there can cut a sheet off unnoticed until the check in finish().
    opts.constant_memory = LXW_TRUE;
    opts.tmpdir = m_tmpDir.data();
    m_book = workbook_new_opt(m_path.constData(), &opts);
    if (!m_book) {
        m_error = QStringLiteral("cannot start the workbook");
        discard();
        return false;
    }
    return addSheet();
}

bool XlsxExportWriter::addSheet() {
    // Each new sheet restarts the row counter that writeRow() compares with m_rowsPerSheet.
    m_sheet = workbook_add_worksheet(m_book, nullptr);
    m_row = 0;
    if (!m_sheet) {
        m_error =
            QStringLiteral("cannot add a worksheet (temporary folder %1)").arg(QDir::tempPath());
        return false;
    }
    return true;
}

bool XlsxExportWriter::writeCells(std::span<const QString> cells) {
    bool any = false;
    for (std::size_t col = 0; col < cells.size(); ++col) {
        // Empty texts write no cell.
        if (cells[col].isEmpty())
            continue;
        m_utf8.resize(0);
        appendUtf8(cells[col], m_utf8);
        errno = 0;
        const lxw_error err =
            worksheet_write_string(m_sheet, m_row, lxw_col_t(col), m_utf8.constData(), nullptr);
        // The library writes its scratch files without looking at the result; what the
        // system said is kept to explain a workbook that close() finds incomplete.
        if (errno != 0 && m_firstErrno == 0)
            m_firstErrno = errno;
        if (err != LXW_NO_ERROR) {
            m_error = QString::fromUtf8(lxw_strerror(err));
            return false;
        }
        any = true;
    }
    // A row whose every cell is empty still moves the row on but adds no cell, so it is not among
    // the rows checkWorkbook must find. For example, with 3 rows per sheet, a header and 5 records
    // give sheets of 3, 3 and 2 rows, so 8 are expected.
    if (any)
        ++m_rowsWithCells;
    ++m_row;
    return true;
}

bool XlsxExportWriter::writeHeader(std::span<const QString> cells) {
    if (!m_book || !m_error.isEmpty())
        return false;
    // Stored so that every later sheet can repeat it.
    m_header = QStringList(cells.begin(), cells.end());
    return writeCells(cells);
}

bool XlsxExportWriter::writeRow(std::span<const QString> cells) {
    if (!m_book || !m_error.isEmpty())
        return false;
    // The sheet is full once m_row reaches the limit; the new sheet takes the header first and
    // then this record.
    if (m_row >= m_rowsPerSheet) {
        if (!addSheet())
            return false;
        if (!m_header.isEmpty() && !writeCells(m_header))
            return false;
    }
    return writeCells(cells);
}

bool XlsxExportWriter::close() {
    // With no workbook open, the result depends only on the error: a failed open() stays false,
    // and a second close() after success is true.
    if (!m_book)
        return m_error.isEmpty();
    const bool ok = finish();
    // On failure the part file is deleted and the target is left as it was.
    if (!ok)
        discard();
    return ok;
}

bool XlsxExportWriter::finish() {
    if (!m_error.isEmpty())
        return false;
    errno = 0;
    const lxw_error err = workbook_close(m_book); // also frees the workbook
    const int closeErrno = errno;
    m_book = nullptr;
    m_sheet = nullptr;
    const auto systemSaid = [this, closeErrno](const QString& what) {
        // The first errno seen during the cell writes is preferred, as it is the nearest to the
        // cause; otherwise the one set by workbook_close is used.
        const int e = m_firstErrno ? m_firstErrno : closeErrno;
        return e ? what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(e)) : what;
    };
    if (err != LXW_NO_ERROR) {
        m_error = systemSaid(QString::fromUtf8(lxw_strerror(err)));
        return false;
    }
    // A workbook the library reported as closed can still be cut short, so it is read back before
    // it may replace anything.
    if (const QString bad = checkWorkbook(m_partPath, m_rowsWithCells); !bad.isEmpty()) {
        m_error = systemSaid(bad);
        return false;
    }
    if (const QString bad = syncFile(m_partPath); !bad.isEmpty()) {
        m_error = bad;
        return false;
    }
    // Keep the permissions of the file replaced.
    if (QFileInfo::exists(m_target))
        QFile::setPermissions(m_partPath, QFile::permissions(m_target));
    // Renaming within one folder puts the finished file in the target's place in one step; on
    // failure the part file stays until close() discards it.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(m_partPath.toStdWString()),
                            std::filesystem::path(m_target.toStdWString()), ec);
    if (ec) {
        m_error = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    // Cleared so that a later discard() or the destructor does not delete the file that is now the
    // target.
    m_partPath.clear();
    return true;
}

void XlsxExportWriter::discard() {
    if (m_book) {
        lxw_workbook_free(m_book); // nothing is written
        m_book = nullptr;
        m_sheet = nullptr;
    }
    if (!m_partPath.isEmpty()) {
        QFile::remove(m_partPath);
        m_partPath.clear();
    }
}

#else

bool XlsxExportWriter::open(const QString&) {
    // close() then returns false too, because the error stays set.
    m_error = QStringLiteral("this build has no workbook writer");
    return false;
}
bool XlsxExportWriter::addSheet() {
    return false;
}
bool XlsxExportWriter::writeCells(std::span<const QString>) {
    return false;
}
bool XlsxExportWriter::writeHeader(std::span<const QString>) {
    return false;
}
bool XlsxExportWriter::writeRow(std::span<const QString>) {
    return false;
}
bool XlsxExportWriter::close() {
    return m_error.isEmpty();
}
bool XlsxExportWriter::finish() {
    return false;
}
void XlsxExportWriter::discard() {}

#endif

} // namespace mirelo::records
