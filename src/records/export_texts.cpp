/*
 * Supplies the language-dependent texts of the export. These are built-in list items, field
 * headers read from the FrmMain section with the built-in texts as fallback, and messages with a
 * file name put in place of "%s". The save dialog filter is converted from the language file's
 * notation into Qt's.
 */
#include "records/export_texts.h"
#include "store/verification_kind.h"

#include "store/lang_text.h"
#include "store/texts.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace mirelo::records {

using store::ReadLangText;

QStringList defaultExportFormatItems() {
    return {QStringLiteral("文本文件(*.txt)"), QStringLiteral("CSV 文件(*.csv)"),
            QStringLiteral("Excel 文件(*.xlsx)")};
}

QStringList defaultDateTimePatterns() {
    return {QStringLiteral("yyyy-mm-dd hh:mm:ss"), QStringLiteral("yyyy-m-d hh:mm:ss"),
            QStringLiteral("yy-mm-dd hh:mm:ss"), QStringLiteral("yyyymmddhhmmss")};
}

QString exportFieldTextKey(int i) {
    return QStringLiteral("E_Field.Items[%1].Description").arg(i);
}

QStringList exportFieldTextsFromLanguage() {
    QStringList texts = defaultExportFieldTexts();
    // Each entry keeps its built-in text when the language file has nothing for its key.
    for (int i = 0; i < texts.size(); ++i)
        texts[i] = ReadLangText(QStringLiteral("FrmMain"), exportFieldTextKey(i), texts.at(i));
    return texts;
}

QString verificationKindText(int attFlag) {
    return store::verificationKindText(attFlag);
}

QString fileExistQuestion(const QString& fileName) {
    QString text = store::text(texts::Resource::FileExist);
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    // Only the first "%s" is replaced; a text without one is shown unchanged.
    if (at >= 0)
        text.replace(at, 2, QFileInfo(fileName).fileName());
    return text;
}

QString exportDoneText(const QString& fileName) {
    QString text = store::text(texts::Resource::OutFile);
    // Unlike the overwrite question, this puts in the full path as given.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, fileName);
    return text;
}

QString noExportFieldText() {
    return store::text(texts::Msg82);
}

QString noWorkbookWriterText() {
    return store::text(texts::Resource::NOExcel);
}

QString saveDialogFilter(ExportFormat format) {
    // Format values 0, 1 and 2 pick the first, second and third filter text.
    const int n = int(format) + 1;
    static const store::TextKey* const windowsFilters[] = {&texts::Resource::Savedialog1_Filter1,
                                                           &texts::Resource::Savedialog1_Filter2,
                                                           &texts::Resource::Savedialog1_Filter3};
    const QString windowsFilter = store::text(*windowsFilters[n - 1]);
    // "Description|pattern" pairs; the description already shows the pattern.
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in pairs, so an odd last part is ignored: "Text|*.txt|Extra" gives one
    // filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts.at(i);
        QString pattern = parts.at(i + 1);
        if (format == ExportFormat::Xlsx) {
            // Language files of the earlier program offer "*.xls", but the workbook is saved
            // as .xlsx: the dialog must list those files, or a replaced one goes unseen.
            static const QRegularExpression xls(QStringLiteral("\\*\\.xls(?![a-z])"),
                                                QRegularExpression::CaseInsensitiveOption);
            // The lookahead leaves "*.xlsx" and longer extensions alone, and letter case is
            // ignored, so "*.XLS" is changed too.
            desc.replace(xls, QStringLiteral("*.xlsx"));
            pattern.replace(xls, QStringLiteral("*.xlsx"));
        }
        // A description already ending in ")" is kept as it is; otherwise the pattern is added in
        // brackets, so "Text|*.txt" gives "Text (*.txt)".
        filters.append(desc.trimmed().endsWith(QLatin1Char(')'))
                           ? desc
                           : desc + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    // Without a full pair the language text is returned as it is; several filters are joined by
    // ";;" as Qt expects.
    return filters.isEmpty() ? windowsFilter : filters.join(QStringLiteral(";;"));
}

} // namespace mirelo::records
