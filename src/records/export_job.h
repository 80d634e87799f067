#pragma once
#include "records/export_options.h"
#include "records/record_row.h"

#include <QString>
#include <functional>
#include <vector>

namespace mirelo::records {

// The records to export, in the order they are written.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Fills `row` with the next record; false at the end (or when reading failed: see error()).
    virtual bool next(RecordRow& row) = 0;
    // Why reading stopped early; empty at a normal end.
    virtual QString error() const { return {}; }
};

// Records held in memory (tests, benchmarks, a grid's rows).
class VectorRecordSource : public RecordSource {
public:
    explicit VectorRecordSource(std::vector<RecordRow> rows) : m_rows(std::move(rows)) {}
    bool next(RecordRow& row) override {
        if (m_pos >= m_rows.size())
            return false;
        row = m_rows[m_pos++];
        return true;
    }

private:
    std::vector<RecordRow> m_rows;
    std::size_t m_pos = 0;
};

// What the export reports to whoever runs it: one step of progress per record written, and the
// running flag that the stop button clears. The window's worker and the CLI adapt their own
// contexts to it.
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual void advance() = 0;
    virtual bool running() const = 0;
};

// Runs to the end unless told otherwise; counts what it advanced.
class PlainExportProgress : public ExportProgress {
public:
    void advance() override { ++m_steps; }
    bool running() const override { return true; }
    qint64 steps() const { return m_steps; }

private:
    qint64 m_steps = 0;
};

// Forwards to two functions: how the window's worker and the CLI plug in their own progress
// bar and running flag without this library knowing their types.
class CallbackExportProgress : public ExportProgress {
public:
    CallbackExportProgress(std::function<void()> advance, std::function<bool()> running)
        : m_advance(std::move(advance)), m_running(std::move(running)) {}
    void advance() override {
        if (m_advance)
            m_advance();
    }
    bool running() const override { return !m_running || m_running(); }

private:
    std::function<void()> m_advance;
    std::function<bool()> m_running;
};

struct ExportResult {
    qint64 rowsWritten = 0; // records in the file, the header not counted (0 after an error)
    bool stopped = false;   // the running flag was cleared before the last record
    QString error;          // empty when the file was written without error

    bool ok() const { return error.isEmpty(); }
};

class ExportWriter;

// Writes the records of `source` to `path` in the options' format: CSV and workbooks start with
// the header; before each record the running flag is tested and after it the progress
// advanced. The file replaces any file of that name once it is complete: after a stop it holds
// the records written before it; after a failed write (or a failed read of the records) the
// result says why and a previous file of that name is left as it was.
// codePage: the language's PageCode for text and CSV files.
ExportResult exportRecords(RecordSource& source, const ExportOptions& options, const QString& path,
                           ExportProgress& progress, int codePage);

// The same with a writer the caller made (benchmarks, other sinks).
ExportResult exportRecords(RecordSource& source, const ExportOptions& options, const QString& path,
                           ExportProgress& progress, ExportWriter& writer);

} // namespace mirelo::records
