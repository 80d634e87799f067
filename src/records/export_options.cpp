/*
 * Derives concrete values from the export settings: the built-in header texts, the separator list
 * and the actual separator string, the extension of each format, and the file name with that
 * extension applied.
 */
#include "records/export_options.h"

#include "store/texts.h"

#include <QtGlobal>
#include <algorithm>

namespace mirelo::records {

QStringList defaultExportFieldTexts() {
    namespace F = texts::FrmMain;
    // One text key per export field, in ExportField bit order; each key's built-in text is decoded
    // as UTF-8.
    static const store::TextKey* const fields[kExportFieldCount] = {
        &F::E_Field_Items_0_Description, &F::E_Field_Items_1_Description,
        &F::E_Field_Items_2_Description, &F::E_Field_Items_3_Description,
        &F::E_Field_Items_4_Description, &F::E_Field_Items_5_Description,
        &F::E_Field_Items_6_Description, &F::E_Field_Items_7_Description,
        &F::E_Field_Items_8_Description};
    QStringList texts;
    for (const store::TextKey* f : fields)
        texts << QString::fromUtf8(f->def);
    return texts;
}

QStringList exportSeparatorEntries() {
    return {QStringLiteral(","), QStringLiteral(";"),   QStringLiteral("_"),    QStringLiteral("/"),
            QStringLiteral("-"), QStringLiteral("Tab"), QStringLiteral("Space")};
}

QString exportSeparator(const ExportOptions& options) {
    switch (options.format) {
    case ExportFormat::Csv:
        return QStringLiteral(",");
    case ExportFormat::Xlsx:
        return QStringLiteral("\t");
    case ExportFormat::Text:
        break;
    }
    // Only text files reach this point: with "-" and count "3" the separator is "---", and with
    // "Tab" and "2" it is two Tabs.
    QString symbol = options.separator;
    if (symbol == QLatin1String("Tab"))
        symbol = QStringLiteral("\t");
    else if (symbol == QLatin1String("Space"))
        symbol = QStringLiteral(" ");
    bool ok = false;
    const int count = options.separatorCount.toInt(&ok);
    return ok && count > 0 ? symbol.repeated(count) : QString();
}

QString exportExtension(ExportFormat format) {
    switch (format) {
    case ExportFormat::Csv:
        return QStringLiteral(".csv");
    case ExportFormat::Xlsx:
        return QStringLiteral(".xlsx");
    case ExportFormat::Text:
        break;
    }
    return QStringLiteral(".txt");
}

QString extensionRule(const QString& fileName, ExportFormat format) {
    const QString ext = exportExtension(format);
    // The extension starts at the last dot of the last path component.
    qsizetype nameStart = fileName.lastIndexOf(QLatin1Char('/')) + 1;
#ifdef Q_OS_WIN
    // On Windows a backslash or a drive colon also ends the folder part, so in "C:report" the name
    // starts after the colon.
    nameStart = std::max({nameStart, fileName.lastIndexOf(QLatin1Char('\\')) + 1,
                          fileName.lastIndexOf(QLatin1Char(':')) + 1});
#endif
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot that only occurs in a folder name, as in "logs.old/out", does not count, so the
    // extension is appended.
    if (dot < nameStart)
        return fileName + ext;
    if (QStringView(fileName).mid(dot) == ext)
        return fileName;
    // An extension that differs, even only in letter case, is replaced: "report.CSV" with CSV
    // becomes "report.csv".
    return fileName.left(dot) + ext;
}

} // namespace mirelo::records
