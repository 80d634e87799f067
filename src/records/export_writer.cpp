#include "records/export_writer.h"

#include "records/export_line.h"
#include "records/xlsx_export_writer.h"

#include <cerrno>
#include <cstring>

namespace mirelo::records {

namespace {
// Large enough that writing costs little per line, small enough to stay out of the way.
constexpr qsizetype kFlushSize = 256 * 1024;
} // namespace

QString writeErrorText(const QString& deviceError) {
    // A failure found while Qt empties its own buffers can leave only "Unknown error"; the
    // system's reason is then still in errno.
    if (errno != 0 && (deviceError.isEmpty() || deviceError == QLatin1String("Unknown error")))
        return QString::fromLocal8Bit(std::strerror(errno));
    return deviceError;
}

TextExportWriter::TextExportWriter(QString separator, int codePage)
    : m_separator(std::move(separator)), m_encoder(codePage) {
    m_buffer.reserve(kFlushSize + 4096);
}

TextExportWriter::~TextExportWriter() {
    discard();
}

bool TextExportWriter::open(const QString& path) {
    discard();
    m_error.clear();
    m_buffer.resize(0);
    m_file.setFileName(path);
    // Only ever the temporary file beside the target, renamed over it by close().
    m_file.setDirectWriteFallback(false);
    if (!m_file.open(QIODevice::WriteOnly)) {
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
    errno = 0;
    if (m_file.write(m_buffer) != m_buffer.size()) {
        m_error = writeErrorText(m_file.errorString());
        m_buffer.resize(0);
        return false;
    }
    m_buffer.resize(0);
    return true;
}

bool TextExportWriter::close() {
    if (!m_file.isOpen())
        return m_error.isEmpty();
    if (m_error.isEmpty())
        flush();
    if (!m_error.isEmpty()) {
        discard();
        return false;
    }
    errno = 0;
    if (!m_file.commit()) {
        m_error = writeErrorText(m_file.errorString());
        return false;
    }
    return true;
}

void TextExportWriter::discard() {
    if (!m_file.isOpen())
        return;
    m_file.cancelWriting();
    m_file.commit(); // removes the temporary file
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
