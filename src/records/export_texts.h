#pragma once
#include "records/export_options.h"

#include <QString>
#include <QStringList>

namespace mirelo::records {

// The items of E_Format and E_DTFormat as built in (the language file may replace them).
QStringList defaultExportFormatItems();
QStringList defaultDateTimePatterns();

// The language key of entry i of E_Field (section FrmMain).
QString exportFieldTextKey(int i);
// The E_Field texts of the current language, which are also the header texts.
QStringList exportFieldTextsFromLanguage();

// The verification kind drawn in the record grid for an AttFlag value: fingerprint 1 or 2,
// password, card, or one of their pairs; any other value (or none) gives an empty text.
QString verificationKindText(int attFlag);

// The overwrite question for an existing file (only its name, without folder, is shown).
QString fileExistQuestion(const QString& fileName);
// "Records exported to ..." with the full file name, shown also after a stop.
QString exportDoneText(const QString& fileName);
// Shown when no field is ticked.
QString noExportFieldText();
// Shown when this build cannot write workbooks.
QString noWorkbookWriterText();
// The save dialog filter of a format, in Qt's notation ("Text (*.txt)"); the language file
// writes it in the Windows notation "Text (*.txt)|*.txt".
QString saveDialogFilter(ExportFormat format);

} // namespace mirelo::records
