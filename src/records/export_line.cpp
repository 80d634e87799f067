/*
 * Builds the texts of export lines. ExportLineBuilder reads the options once, keeping the ticked
 * fields in bit order with their header texts, the time pattern and the user id width, and fill()
 * turns each record into one cell per kept field. appendCsvValue escapes a single CSV cell.
 * ExportHeaderLine and ExportRecordLine each build a new builder for one line and join its cells.
 */
#include "records/export_line.h"

#include <algorithm>

namespace mirelo::records {

ExportLineBuilder::ExportLineBuilder(const ExportOptions& options)
    : m_time(options.dateTimePattern) {
    // Bits are taken from lowest to highest, so cells follow ExportField order, not the order in
    // which fields were ticked; a header missing from options.headers falls back to the built-in
    // text.
    for (int i = 0; i < kExportFieldCount; ++i) {
        const unsigned bit = 1u << i;
        if (!(options.fields & bit))
            continue;
        m_fields.push_back(bit);
        m_headers.append(i < options.headers.size() ? options.headers.at(i)
                                                    : defaultExportFieldTexts().at(i));
    }
    bool ok = false;
    const int width = options.userIdWidth.toInt(&ok);
    // A width that is not a number, or is zero or negative, means the id is written as stored.
    m_idWidth = ok && width > 0 ? width : 0;
}

void ExportLineBuilder::fill(const RecordRow& row, std::vector<QString>& cells) const {
    cells.resize(m_fields.size());
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        QString& cell = cells[i];
        switch (m_fields[i]) {
        case FieldUserid:
            if (m_idWidth == 0) {
                cell = row.userId;
            } else {
                // Nine zeros in front, then the last m_idWidth characters.
                cell.resize(0);
                // At most nine zeros are added: width 6 and id "42" give keep 6, zeros 4,
                // "000042"; width 6 and id "1234567" give "234567"; width 20 and id "42" give keep
                // 11, "00000000042".
                const qsizetype total = 9 + row.userId.size();
                const qsizetype keep = std::min<qsizetype>(m_idWidth, total);
                const qsizetype zeros = std::max<qsizetype>(0, keep - row.userId.size());
                for (qsizetype z = 0; z < zeros; ++z)
                    cell.append(QLatin1Char('0'));
                cell.append(QStringView(row.userId).right(keep - zeros));
            }
            break;
        case FieldName:
            cell = row.name;
            break;
        case FieldCheckTime:
            cell.resize(0);
            m_time.appendTo(cell, row.checkTime);
            break;
        case FieldSensorid:
            cell = row.sensorId;
            break;
        case FieldClientName:
            cell = row.clientName;
            break;
        case FieldCheckType:
            cell = row.checkType;
            break;
        case FieldStatusText:
            cell = row.statusText;
            break;
        case FieldDeptName:
            cell = row.deptName;
            break;
        case FieldDuty:
            cell = row.duty;
            break;
        default:
            cell.resize(0);
            break;
        }
    }
}

void appendCsvValue(QString& out, QStringView value) {
    // A spreadsheet runs a cell that starts with one of these as a formula; the quote makes it
    // text, as the spreadsheet's own escape does.
    const bool formula = !value.isEmpty() && (value.front() == u'=' || value.front() == u'+' ||
                                              value.front() == u'-' || value.front() == u'@');
    // Only a comma, a double quote, CR or LF forces quoting; any other value is written bare, with
    // the single quote in front if it looks like a formula.
    bool quote = false;
    for (QChar c : value) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        if (formula)
            out.append(QLatin1Char('\''));
        out.append(value);
        return;
    }
    out.append(QLatin1Char('"'));
    // The single quote goes inside the double quotes: =A,B is written as "'=A,B", and a"b is
    // written as "a""b".
    if (formula)
        out.append(QLatin1Char('\''));
    for (QChar c : value) {
        if (c == u'"')
            out.append(QLatin1Char('"'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
}

namespace {

QString joinCells(const QStringList& cells, ExportFormat format, const QString& separator) {
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line.append(separator);
        if (format == ExportFormat::Csv)
            appendCsvValue(line, cells.at(i));
        else
            line.append(cells.at(i));
    }
    return line;
}

} // namespace

QString ExportHeaderLine(const ExportOptions& options) {
    const ExportLineBuilder builder(options);
    const bool csv = options.format == ExportFormat::Csv;
    // The header is joined by a comma for CSV and a Tab otherwise, while a record line uses
    // exportSeparator, so a text file's header and rows can use different separators.
    return joinCells(builder.headerCells(), options.format,
                     csv ? QStringLiteral(",") : QStringLiteral("\t"));
}

QString ExportRecordLine(const ExportOptions& options, const RecordRow& row) {
    const ExportLineBuilder builder(options);
    std::vector<QString> cells;
    builder.fill(row, cells);
    return joinCells(QStringList(cells.begin(), cells.end()), options.format,
                     exportSeparator(options));
}

} // namespace mirelo::records
