#pragma once
#include <QString>
#include <QStringList>

class QComboBox;
class QObject;
class QWidget;

namespace mirelo::ui {

// Language texts for windows. Keys are formed from object names, as the language files expect:
//
// Which objects: the form's descendants in creation order (depth first). Objects without an
// object name, or whose name starts with "qt_" (Qt's own parts), are left alone, and so are the
// subtrees of other windows opened on top (dialogs); popup menus belong to their window.
//
// Section: "FrmMain" for the main window; for a dialog, the dynamic property "langSection" when
// set, else its object name without the class prefix "T" ("TFrmBaseSet" -> "FrmBaseSet").
//
// Kinds, the first that matches decides (N = object name):
// - Ribbon items: objects with the dynamic property "ribbonKind" (see ui/ribbon.h).
//     "LargeButton":  N.Caption, then N.Hint (default: the caption just set) -> tool tip
//     "Button", "Bar", "Tab", "DateBox":  N.Caption
//     "DropDown":  N.Caption, N.Hint, N.Items.Text (QComboBox items, one per line of the value)
//     "EditBox":  N.Caption, N.Hint
//     "CheckList":  N.Caption, then N.Items[i].Description for each entry i from 0
//   Their captions go through ribbonCaption()/setRibbonCaption().
// - QLabel, any QAbstractButton (push, tool, check, radio), QGroupBox, QAction: N.Caption;
//   in a dialog, one that has a tool tip also N.Hint (default: the tool tip shown).
// - QTabWidget: for each page with an object name P: P.Caption -> the page's tab text.
// - An item view (QTableView, QTreeView, ...) with the dynamic property "langColumns" (a
//   QStringList of column names, by logical column index; empty entries are skipped): for each
//   column C: C.Caption -> the model's horizontal header (the model must accept setHeaderData,
//   as QStandardItemModel, QSqlQueryModel and the widget-based views' models do).
// - Main window only: a QTreeView without "langColumns": N.Items[i].Text for each node i from 0
//   in flat order (depth first), column 0.
// Everything else is left untouched. Each default is the text currently shown, so a key the
// file lacks changes nothing.

// The dialog's font (the language's font) and texts; call from every dialog's showEvent.
void ApplyLangToForm(QWidget* form);

// The main window's texts, then its caption (design caption + " V2.8.3"), the application
// title, and InfoCaption / ConfirmCaption. The window's font is set by the language switch.
void ApplyLangToMainForm(QWidget* mainForm);

// The whole language switch for the main window (the language list's change handler): switches
// the language state, sets the window's font, applies the texts and installs Qt's own
// translation of the standard buttons. When an option of the language file is not a whole
// number, nothing is applied and false is returned with the message in `error`.
bool ChangeLanguage(QWidget* mainForm, const QString& language, QString* error = nullptr);

// No language file at all: the built-in texts, font and captions.
void ApplyBuiltInLanguage(QWidget* mainForm);

// Replaces a list's items with the language value `key` of `section` (items separated by line
// breaks; default: the current items). With keepSelection the current entry stays chosen when
// it still exists; otherwise the selection is cleared. Signals are blocked meanwhile.
void applyLangItems(QComboBox* combo, const QString& section, const QString& key,
                    bool keepSelection = true);

// Splits a list value into items, one per line; a final line break makes no empty item.
QStringList splitLangItems(const QString& text);

// The section of a dialog as described above.
QString langSectionOf(const QWidget* form);

} // namespace mirelo::ui
