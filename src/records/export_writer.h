#pragma once
#include "records/export_encoder.h"
#include "records/export_options.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <span>

namespace mirelo::records {

// One export file being written: a header row, then one row per record, one cell per field.
// Every call returns false once something failed; errorString() then tells what.
class ExportWriter {
public:
    virtual ~ExportWriter() = default;

    // Removes a file of that name and starts a new one.
    virtual bool open(const QString& path) = 0;
    virtual bool writeHeader(std::span<const QString> cells) = 0;
    virtual bool writeRow(std::span<const QString> cells) = 0;
    // Finishes the file; what was written stays, whether or not the export ran to its end.
    virtual bool close() = 0;
    virtual QString errorString() const = 0;
};

// A text file: one line per row, the cells joined by the chosen separator, lines ending CR LF,
// in the language's code page. The header (not written by the text export itself) is joined
// by Tab.
class TextExportWriter : public ExportWriter {
public:
    TextExportWriter(QString separator, int codePage);
    ~TextExportWriter() override;

    bool open(const QString& path) override;
    bool writeHeader(std::span<const QString> cells) override;
    bool writeRow(std::span<const QString> cells) override;
    bool close() override;
    QString errorString() const override { return m_error; }

protected:
    virtual void appendValue(QStringView value) { m_line.append(value); }
    virtual void startFile() {}
    bool writeLine(std::span<const QString> cells, const QString& separator);
    bool flush();

    QString m_separator;
    ExportEncoder m_encoder;
    QFile m_file;
    QString m_line;
    QByteArray m_buffer;
    QString m_error;
};

// A CSV file: cells joined by commas (quoted when they hold a comma, a quote or a line break),
// lines ending CR LF, in the language's code page, with a byte-order mark when that is UTF-8.
class CsvExportWriter : public TextExportWriter {
public:
    explicit CsvExportWriter(int codePage);
    bool writeHeader(std::span<const QString> cells) override;

protected:
    void appendValue(QStringView value) override;
    void startFile() override;
};

// The writer of a format; text files use the separator of the options.
std::unique_ptr<ExportWriter> makeExportWriter(const ExportOptions& options, int codePage);

} // namespace mirelo::records
