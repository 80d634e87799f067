/*
 * Translates forms in place from the language file. Each named object is looked up by its object
 * name in the form's section, with its current text as the default, so a missing key leaves the
 * text as it was. applyComponents walks a form and hands each object to the first handler that
 * fits: ribbon items, plain captions, tab widgets, item views with column keys, then main-window
 * trees. ApplyLangToForm serves dialogs and ApplyLangToMainForm the main window; ChangeLanguage
 * switches the language file before reapplying.
 */
#include "ui/lang_apply.h"

#include "store/lang_text.h"
#include "store/language.h"
#include "ui/app_state.h"
#include "ui/qt_translations.h"
#include "ui/ribbon.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeView>

#include <functional>

namespace mirelo::ui {

namespace {

const QString kCaption = QStringLiteral(".Caption");
const QString kHint = QStringLiteral(".Hint");
const QString kCrLf = QStringLiteral("\r\n");

QString lookup(const QString& section, const QString& key, const QString& def) {
    return store::ReadLangText(section, key, def);
}

// Objects without a name, and those whose names start with qt_, get no lookup.
bool isNamed(const QObject* o) {
    const QString n = o->objectName();
    return !n.isEmpty() && !n.startsWith(QLatin1String("qt_"));
}

// Depth-first over the form's objects in creation order, leaving out other windows.
void walk(QObject* parent, const std::function<void(QObject*)>& visit) {
    for (QObject* child : parent->children()) {
        // A separate window inside the form is skipped together with its whole subtree; menus are
        // windows too but are still walked.
        if (auto* w = qobject_cast<QWidget*>(child); w && w->isWindow() && !qobject_cast<QMenu*>(w))
            continue;
        visit(child);
        walk(child, visit);
    }
}

// Covers labels, buttons, group boxes and actions; setPlainCaption and hasPlainCaption handle the
// same four types.
QString plainCaption(const QObject* o) {
    if (auto* l = qobject_cast<const QLabel*>(o))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(o))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(o))
        return g->title();
    if (auto* a = qobject_cast<const QAction*>(o))
        return a->text();
    return {};
}

void setPlainCaption(QObject* o, const QString& text) {
    if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(text);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setText(text);
}

bool hasPlainCaption(const QObject* o) {
    return qobject_cast<const QLabel*>(o) || qobject_cast<const QAbstractButton*>(o) ||
           qobject_cast<const QGroupBox*>(o) || qobject_cast<const QAction*>(o);
}

void setHint(QObject* o, const QString& hint) {
    if (auto* w = qobject_cast<QWidget*>(o))
        w->setToolTip(hint);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setToolTip(hint);
}

// Items are joined with CRLF, so an untranslated lookup returns the same text and splitLangItems
// gives back the same items.
QString itemsText(const QComboBox* c) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items.join(kCrLf);
}

void setComboItems(QComboBox* c, const QStringList& items, bool keepSelection) {
    const QSignalBlocker block(c);
    const QString current = c->currentText();
    const int index = c->currentIndex();
    const bool editable = c->isEditable();
    c->clear();
    c->addItems(items);
    if (!keepSelection) {
        c->setCurrentIndex(-1);
        return;
    }
    // Selection is kept by text first, then, for a non-editable box, by position. Example: in Red,
    // Green with Green selected, a translated list without Green makes findText fail, and index 1
    // is kept because 1 is less than the count of 2. An editable box keeps its typed text instead.
    int keep = c->findText(current);
    if (keep < 0 && !editable && index < c->count())
        keep = index; // same place in the translated list
    c->setCurrentIndex(keep);
    if (editable)
        c->setEditText(current);
}

// The caption key is the name plus .Caption, with the current caption as default. The hint of
// large buttons, edit boxes and drop-downs defaults to the new caption.
void applyRibbonItem(const QString& section, QObject* o, RibbonKind kind) {
    const QString n = o->objectName();
    const QString old = ribbonCaption(o);
    const QString caption = lookup(section, n + kCaption, old);
    setRibbonCaption(o, caption);
    switch (kind) {
    case RibbonKind::Button:
        // Icon-only buttons show their caption as tool tip; keep the two together.
        if (auto* w = qobject_cast<QWidget*>(o); w && w->toolTip() == old)
            w->setToolTip(caption);
        break;
    case RibbonKind::LargeButton:
    case RibbonKind::EditBox:
        setHint(o, lookup(section, n + kHint, caption));
        break;
    case RibbonKind::DropDown:
        setHint(o, lookup(section, n + kHint, caption));
        if (auto* c = qobject_cast<QComboBox*>(o))
            setComboItems(
                c, splitLangItems(lookup(section, n + QStringLiteral(".Items.Text"), itemsText(c))),
                true);
        break;
    case RibbonKind::CheckList:
        // Each item is keyed by its position, as name.Items[i].Description.
        if (auto* list = qobject_cast<RibbonCheckList*>(o)) {
            for (int i = 0; i < list->count(); ++i) {
                const QString key =
                    n + QStringLiteral(".Items[%1]").arg(i) + QStringLiteral(".Description");
                list->setItemText(i, lookup(section, key, list->itemText(i)));
            }
        }
        break;
    case RibbonKind::Bar:
    case RibbonKind::Tab:
    case RibbonKind::DateBox:
        break;
    }
}

// langColumns gives one key name per column by position. An empty name skips its column, and names
// beyond the model's columns are ignored.
void applyColumns(const QString& section, QAbstractItemView* view, const QStringList& columns) {
    QAbstractItemModel* m = view->model();
    if (!m)
        return;
    for (int i = 0; i < columns.size() && i < m->columnCount(); ++i) {
        if (columns[i].isEmpty())
            continue;
        const QString def = m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        m->setHeaderData(i, Qt::Horizontal, lookup(section, columns[i] + kCaption, def),
                         Qt::DisplayRole);
    }
}

// Keys are numbered by one counter over the whole tree in depth-first order, not per level: A, its
// children A1 and A2, then B are Items[0] to Items[3]. Data is written only when the text differs,
// so an untranslated tree is left untouched.
void applyTreeNodes(const QString& section, QTreeView* view) {
    QAbstractItemModel* m = view->model();
    if (!m)
        return;
    const QString n = view->objectName();
    int i = 0;
    std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex idx = m->index(r, 0, parent);
            const QString key = n + QStringLiteral(".Items[%1].Text").arg(i++);
            const QString text = lookup(section, key, m->data(idx, Qt::DisplayRole).toString());
            if (text != m->data(idx, Qt::DisplayRole).toString())
                m->setData(idx, text, Qt::EditRole);
            visit(idx);
        }
    };
    visit(QModelIndex());
}

void applyTabs(const QString& section, QTabWidget* tabs) {
    for (int i = 0; i < tabs->count(); ++i) {
        const QWidget* page = tabs->widget(i);
        if (isNamed(page))
            tabs->setTabText(i, lookup(section, page->objectName() + kCaption, tabs->tabText(i)));
    }
}

void applyComponents(QWidget* form, const QString& section, bool mainWindow) {
    walk(form, [&](QObject* o) {
        if (!isNamed(o))
            return;
        // The first matching branch wins, so a ribbon item is never also handled as a plain
        // caption.
        if (const auto kind = ribbonKind(o)) {
            applyRibbonItem(section, o, *kind);
            return;
        }
        if (hasPlainCaption(o)) {
            setPlainCaption(o, lookup(section, o->objectName() + kCaption, plainCaption(o)));
            // A dialog's icon buttons explain themselves in a hint; it is a text like any other.
            if (auto* w = qobject_cast<QWidget*>(o); w && !mainWindow && !w->toolTip().isEmpty())
                w->setToolTip(lookup(section, o->objectName() + kHint, w->toolTip()));
            return;
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
            applyTabs(section, tabs);
            return;
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(o)) {
            const QVariant columns = view->property("langColumns");
            // A view with langColumns gets only its headers translated. Tree nodes are translated
            // only in the main window, and only when the view has no such property.
            if (columns.isValid()) {
                applyColumns(section, view, columns.toStringList());
                return;
            }
            if (auto* tree = qobject_cast<QTreeView*>(view); tree && mainWindow)
                applyTreeNodes(section, tree);
        }
    });
}

} // namespace

// Example: a, CRLF, b, CRLF gives the two items a and b. Only one trailing empty piece is dropped,
// so an empty text gives an empty list.
QStringList splitLangItems(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList items = text.split(breaks);
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

// An explicit langSection property wins. Otherwise a leading TFrm loses its T, so TFrmDB reads the
// FrmDB section; other names are used as they are.
QString langSectionOf(const QWidget* form) {
    const QVariant explicitSection = form->property("langSection");
    if (explicitSection.isValid())
        return explicitSection.toString();
    const QString n = form->objectName();
    return n.startsWith(QLatin1String("TFrm")) ? n.mid(1) : n;
}

void ApplyLangToForm(QWidget* form) {
    if (!form)
        return;
    form->setFont(uiFont(store::fontSet()));
    const QString section = langSectionOf(form);
    // The title key is the section name plus .Caption, for example FrmDB.Caption.
    form->setWindowTitle(lookup(section, section + kCaption, form->windowTitle()));
    applyComponents(form, section, false);
}

void ApplyLangToMainForm(QWidget* mainForm) {
    if (!mainForm)
        return;
    // The hints of dialog widgets are not read here, and the window title comes from
    // readMainCaptions rather than from a lookup.
    applyComponents(mainForm, QStringLiteral("FrmMain"), true);
    const store::MainCaptions c = store::readMainCaptions();
    mainForm->setWindowTitle(c.windowCaption);
    setApplicationTitle(c.applicationTitle);
    store::readMessageCaptions();
}

bool ChangeLanguage(QWidget* mainForm, const QString& language, QString* error) {
    const store::LanguageSwitch sw = store::switchLanguage(language);
    // On failure nothing on the form changes; error is written only when the caller passed one.
    if (!sw.ok) {
        if (error)
            *error = sw.error;
        return false;
    }
    if (mainForm)
        mainForm->setFont(uiFont(sw.font));
    installQtTranslations();
    ApplyLangToMainForm(mainForm);
    return true;
}

void ApplyBuiltInLanguage(QWidget* mainForm) {
    // Walks none of the form's components; only the font, the window title and the application
    // title change here.
    const store::MainCaptions c = store::applyBuiltInLanguage();
    installQtTranslations();
    if (mainForm) {
        mainForm->setFont(uiFont(store::fontSet()));
        mainForm->setWindowTitle(c.windowCaption);
    }
    setApplicationTitle(c.applicationTitle);
}

void applyLangItems(QComboBox* combo, const QString& section, const QString& key,
                    bool keepSelection) {
    // A null combo box is ignored. The key names the items entry directly, whereas ribbon
    // drop-downs append .Items.Text to the name.
    if (!combo)
        return;
    setComboItems(combo, splitLangItems(lookup(section, key, itemsText(combo))), keepSelection);
}

} // namespace mirelo::ui
