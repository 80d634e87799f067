#pragma once
#include "records/export_encoder.h"
#include "records/export_options.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <memory>
#include <span>

namespace mirelo::records {

// One export file being written: a header row, then one row per record, one cell per field.
// The file is written under a temporary name beside `path`, and takes the place of a file of
// that name only when close() finds it complete: an export that fails leaves the previous file
// as it was. Every call returns false once something failed; errorString() then tells what,
// in the system's words where the system gave the reason.
class ExportWriter {
public:
    virtual ~ExportWriter() = default;

    // Starts a new file for `path`; nothing of that name is touched yet.
    virtual bool open(const QString& path) = 0;
    virtual bool writeHeader(std::span<const QString> cells) = 0;
    virtual bool writeRow(std::span<const QString> cells) = 0;
    // Finishes the file and puts it in place of `path`, holding what was written (all of it,
    // or the records before a stop). False, and nothing replaced, when any write failed or the
    // file cannot be finished.
    virtual bool close() = 0;
    // Drops the unfinished file; a file of that name stays as it was. Also done by a writer
    // destroyed without close().
    virtual void discard() = 0;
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
    void discard() override;
    QString errorString() const override { return m_error; }

protected:
    virtual void appendValue(QStringView value) { m_line.append(value); }
    virtual void startFile() {}
    bool writeLine(std::span<const QString> cells, const QString& separator);
    bool flush();

    QString m_separator;
    ExportEncoder m_encoder;
    QSaveFile m_file;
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

// The reason of a failed write: the device's text, or the system's (errno) where the device
// gave none. Set errno to 0 before the call that may fail.
QString writeErrorText(const QString& deviceError);

// The writer of a format; text files use the separator of the options.
std::unique_ptr<ExportWriter> makeExportWriter(const ExportOptions& options, int codePage);

} // namespace mirelo::records
