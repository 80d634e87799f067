#pragma once
#include "records/check_time_format.h"
#include "records/export_options.h"
#include "records/record_row.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace mirelo::records {

// Turns records into the texts of the selected fields, in field order. Built once per export:
// the pattern and the widths are read once, and the cell buffers are reused from row to row.
class ExportLineBuilder {
public:
    explicit ExportLineBuilder(const ExportOptions& options);

    int fieldCount() const { return int(m_fields.size()); }
    // The header texts of the selected fields.
    QStringList headerCells() const { return m_headers; }
    // Fills `cells` (resized to fieldCount()) with the texts of one record.
    void fill(const RecordRow& row, std::vector<QString>& cells) const;

private:
    std::vector<unsigned> m_fields;
    QStringList m_headers;
    CheckTimeFormat m_time;
    int m_idWidth = 0; // 0: as stored
};

// A CSV value: quoted, with its quotes doubled, when it holds a comma, a quote or a line break
// (so such a value cannot shift the columns of its line); a value starting with "=", "+", "-"
// or "@" gets a leading single quote, so that a spreadsheet shows it as text instead of
// running it as a formula; otherwise unchanged.
void appendCsvValue(QString& out, QStringView value);

// The header line: the texts of the selected fields joined by "," for CSV and by a Tab otherwise.
QString ExportHeaderLine(const ExportOptions& options);

// The line of one record, without line end, as the text or CSV file holds it.
QString ExportRecordLine(const ExportOptions& options, const RecordRow& row);

} // namespace mirelo::records
