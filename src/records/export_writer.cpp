#include "records/export_writer.h"

#include "records/export_line.h"
#include "records/xlsx_export_writer.h"

namespace mirelo::records {

namespace {
// Large enough that writing costs little per line, small enough to stay out of the way.
constexpr qsizetype kFlushSize = 256 * 1024;
} // namespace

TextExportWriter::TextExportWriter(QString separator, int codePage)
    : m_separator(std::move(separator)), m_encoder(codePage) {
    m_buffer.reserve(kFlushSize + 4096);
}

TextExportWriter::~TextExportWriter() {
    if (m_file.isOpen())
        close();
}

bool TextExportWriter::open(const QString& path) {
    m_error.clear();
    m_buffer.resize(0);
    if (QFile::exists(path))
        QFile::remove(path);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = m_file.errorString();
        return false;
    }
    startFile();
    return true;
}

bool TextExportWriter::writeLine(std::span<const QString> cells, const QString& separator) {
    if (!m_error.isEmpty() || !m_file.isOpen())
        return false;
    m_line.resize(0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            m_line.append(separator);
        appendValue(cells[i]);
    }
    m_line.append(QLatin1String("\r\n"));
    m_encoder.append(m_line, m_buffer);
    return m_buffer.size() < kFlushSize || flush();
}

bool TextExportWriter::writeHeader(std::span<const QString> cells) {
    return writeLine(cells, QStringLiteral("\t"));
}

bool TextExportWriter::writeRow(std::span<const QString> cells) {
    return writeLine(cells, m_separator);
}

bool TextExportWriter::flush() {
    if (m_buffer.isEmpty())
        return true;
    if (m_file.write(m_buffer) != m_buffer.size()) {
        m_error = m_file.errorString();
        m_buffer.resize(0);
        return false;
    }
    m_buffer.resize(0);
    return true;
}

bool TextExportWriter::close() {
    if (!m_file.isOpen())
        return m_error.isEmpty();
    const bool flushed = m_error.isEmpty() && flush();
    if (flushed && !m_file.flush())
        m_error = m_file.errorString();
    m_file.close();
    if (m_error.isEmpty() && m_file.error() != QFileDevice::NoError)
        m_error = m_file.errorString();
    return m_error.isEmpty();
}

CsvExportWriter::CsvExportWriter(int codePage) : TextExportWriter(QStringLiteral(","), codePage) {}

bool CsvExportWriter::writeHeader(std::span<const QString> cells) {
    return writeLine(cells, m_separator);
}

void CsvExportWriter::appendValue(QStringView value) {
    appendCsvValue(m_line, value);
}

void CsvExportWriter::startFile() {
    // Spreadsheet programs read a CSV file as UTF-8 only when it starts with the mark.
    if (m_encoder.isUtf8())
        m_buffer.append("\xEF\xBB\xBF");
}

std::unique_ptr<ExportWriter> makeExportWriter(const ExportOptions& options, int codePage) {
    switch (options.format) {
    case ExportFormat::Csv:
        return std::make_unique<CsvExportWriter>(codePage);
    case ExportFormat::Xlsx:
        return std::make_unique<XlsxExportWriter>();
    case ExportFormat::Text:
        break;
    }
    return std::make_unique<TextExportWriter>(exportSeparator(options), codePage);
}

} // namespace mirelo::records
