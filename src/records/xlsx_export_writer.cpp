#include "records/xlsx_export_writer.h"

#include <QDir>
#include <QFile>

#ifdef MIRELO_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace mirelo::records {

XlsxExportWriter::XlsxExportWriter(quint32 rowsPerSheet)
    : m_rowsPerSheet(std::max<quint32>(2, std::min(rowsPerSheet, kSheetRows))) {}

XlsxExportWriter::~XlsxExportWriter() {
    if (m_book)
        close();
}

bool XlsxExportWriter::available() {
#ifdef MIRELO_HAVE_XLSXWRITER
    return true;
#else
    return false;
#endif
}

#ifdef MIRELO_HAVE_XLSXWRITER

bool XlsxExportWriter::open(const QString& path) {
    m_error.clear();
    m_header.clear();
    if (QFile::exists(path))
        QFile::remove(path);
    {
        // The workbook reaches the disk only when it is closed; find out now, not after the
        // last record, whether the file can be made there.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly)) {
            m_error = probe.errorString();
            return false;
        }
    }
    m_path = QFile::encodeName(path);
    m_tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options opts{};
    opts.constant_memory = LXW_TRUE;
    opts.tmpdir = m_tmpDir.data();
    m_book = workbook_new_opt(m_path.constData(), &opts);
    if (!m_book) {
        m_error = QStringLiteral("cannot start the workbook");
        return false;
    }
    return addSheet();
}

bool XlsxExportWriter::addSheet() {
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
    for (std::size_t col = 0; col < cells.size(); ++col) {
        if (cells[col].isEmpty())
            continue;
        m_utf8.resize(0);
        appendUtf8(cells[col], m_utf8);
        const lxw_error err =
            worksheet_write_string(m_sheet, m_row, lxw_col_t(col), m_utf8.constData(), nullptr);
        if (err != LXW_NO_ERROR) {
            m_error = QString::fromUtf8(lxw_strerror(err));
            return false;
        }
    }
    ++m_row;
    return true;
}

bool XlsxExportWriter::writeHeader(std::span<const QString> cells) {
    if (!m_book || !m_error.isEmpty())
        return false;
    m_header = QStringList(cells.begin(), cells.end());
    return writeCells(cells);
}

bool XlsxExportWriter::writeRow(std::span<const QString> cells) {
    if (!m_book || !m_error.isEmpty())
        return false;
    if (m_row >= m_rowsPerSheet) {
        if (!addSheet())
            return false;
        if (!m_header.isEmpty() && !writeCells(m_header))
            return false;
    }
    return writeCells(cells);
}

bool XlsxExportWriter::close() {
    if (!m_book)
        return m_error.isEmpty();
    const lxw_error err = workbook_close(m_book); // also frees the workbook
    m_book = nullptr;
    m_sheet = nullptr;
    if (err != LXW_NO_ERROR && m_error.isEmpty())
        m_error = QString::fromUtf8(lxw_strerror(err));
    return m_error.isEmpty();
}

#else

bool XlsxExportWriter::open(const QString&) {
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

#endif

} // namespace mirelo::records
