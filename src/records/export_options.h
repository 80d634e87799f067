#pragma once
#include <QString>
#include <QStringList>
#include <array>

namespace mirelo::records {

// E_Format: the index of the format list.
enum class ExportFormat { Text = 0, Csv = 1, Xlsx = 2 };

// The export fields in the order they are written; the value is the bit in the field set.
enum ExportField : unsigned {
    FieldUserid = 1u << 0,
    FieldName = 1u << 1,
    FieldCheckTime = 1u << 2,
    FieldSensorid = 1u << 3,
    FieldClientName = 1u << 4,
    FieldCheckType = 1u << 5,
    FieldStatusText = 1u << 6,
    FieldDeptName = 1u << 7,
    FieldDuty = 1u << 8,
};
inline constexpr int kExportFieldCount = 9;
inline constexpr unsigned kAllExportFields = (1u << kExportFieldCount) - 1;
inline constexpr unsigned kDefaultExportFields = 45; // Userid, Checktime, Sensorid, Checktype

// The built-in list texts of E_Field, which are also the header texts.
QStringList defaultExportFieldTexts();

// The separator entries of E_Space, in list order.
QStringList exportSeparatorEntries();

// The ribbon's export settings, as the operator left them (texts as typed).
struct ExportOptions {
    unsigned fields = kDefaultExportFields;                          // E_Field
    ExportFormat format = ExportFormat::Text;                        // E_Format
    QString dateTimePattern = QStringLiteral("yyyy-mm-dd hh:mm:ss"); // E_DTFormat
    QString userIdWidth = QStringLiteral("6");                       // E_ULength
    QString separator = QStringLiteral("Tab");                       // E_Space entry
    QString separatorCount = QStringLiteral("1");                    // E_SLength
    QStringList headers = defaultExportFieldTexts(); // E_Field list texts, 9 entries
};

// The separator between fields: "," for CSV, a Tab for the workbook, and for text files the
// E_Space symbol ("Tab" a Tab, "Space" a blank, else the entry itself) repeated E_SLength times
// (none when E_SLength is empty or not a number).
QString exportSeparator(const ExportOptions& options);

// The file extension of a format, with its dot: ".txt", ".csv", ".xlsx".
QString exportExtension(ExportFormat format);

// The file name to save under: the name's extension unless it already is exactly (letter case
// included) the format's one, in which case it is replaced; a name without extension gets it.
QString extensionRule(const QString& fileName, ExportFormat format);

} // namespace mirelo::records
