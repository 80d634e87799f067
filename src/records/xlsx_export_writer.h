#pragma once
#include "records/export_writer.h"

#include <QByteArray>
#include <QStringList>

struct lxw_workbook;
struct lxw_worksheet;

namespace mirelo::records {

// An Office Open XML workbook (.xlsx) written without any spreadsheet program, row by row in
// constant memory: a header row, then one row per record, one text cell per field (texts stay
// texts: employee numbers keep their leading zeros). A sheet that is full continues on the
// next sheet, which repeats the header, so no record is lost.
//
// The workbook library does not see every failed write of its scratch files (a full disk cuts
// the sheet off without an error), so close() reads the finished workbook back and accepts it
// only when every sheet is whole and holds every row written; then it takes the target's place.
class XlsxExportWriter : public ExportWriter {
public:
    static constexpr quint32 kSheetRows = 1048576;

    explicit XlsxExportWriter(quint32 rowsPerSheet = kSheetRows);
    ~XlsxExportWriter() override;

    bool open(const QString& path) override;
    bool writeHeader(std::span<const QString> cells) override;
    bool writeRow(std::span<const QString> cells) override;
    bool close() override;
    void discard() override;
    QString errorString() const override { return m_error; }

    static bool available();

private:
    bool addSheet();
    bool writeCells(std::span<const QString> cells);
    bool finish();

    quint32 m_rowsPerSheet;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    quint32 m_row = 0;
    QStringList m_header;
    QString m_target;           // the file to replace
    QString m_partPath;         // the workbook being written, beside it
    qint64 m_rowsWithCells = 0; // rows holding a cell: the rows the sheets must hold
    int m_firstErrno = 0;       // the first system error seen while the library wrote
    QByteArray m_path;
    QByteArray m_tmpDir;
    QByteArray m_utf8;
    QString m_error;
};

} // namespace mirelo::records
