/*
 * Runs one export from start to finish. The options' writer is opened on the path, and a line
 * builder turns each record read from the source into cells. For CSV and workbooks the header goes
 * first, then one row per record, and the outcome decides whether the file is committed or
 * dropped.
 */
#include "records/export_job.h"

#include "records/export_line.h"
#include "records/export_writer.h"

namespace mirelo::records {

ExportResult exportRecords(RecordSource& source, const ExportOptions& options, const QString& path,
                           ExportProgress& progress, int codePage) {
    const std::unique_ptr<ExportWriter> writer = makeExportWriter(options, codePage);
    return exportRecords(source, options, path, progress, *writer);
}

ExportResult exportRecords(RecordSource& source, const ExportOptions& options, const QString& path,
                           ExportProgress& progress, ExportWriter& writer) {
    ExportResult result;
    if (!writer.open(path)) {
        result.error = writer.errorString();
        return result;
    }
    const ExportLineBuilder builder(options);
    bool ok = true;
    if (options.format != ExportFormat::Text) {
        const QStringList header = builder.headerCells();
        ok = writer.writeHeader(std::span<const QString>(header.cbegin(), header.cend()));
    }
    RecordRow row;
    std::vector<QString> cells;
    while (ok && source.next(row)) {
        // This is tested after next() has already taken a record, so on a stop that record is read
        // but not written.
        if (!progress.running()) {
            result.stopped = true;
            break;
        }
        builder.fill(row, cells);
        ok = writer.writeRow(cells);
        if (!ok)
            break;
        ++result.rowsWritten;
        progress.advance();
    }
    // Only a file that holds every record read (up to a stop) takes the place of the old one.
    if (!ok) {
        // A write failure is reported ahead of a read failure, and either one drops the unfinished
        // file; a stopped export with no error is still closed and committed.
        result.error = writer.errorString();
        writer.discard();
    } else if (!source.error().isEmpty()) {
        result.error = source.error();
        writer.discard();
    } else if (!writer.close()) {
        result.error = writer.errorString();
    }
    if (!result.ok())
        result.rowsWritten = 0;
    return result;
}

} // namespace mirelo::records
