// The shipped language files against the real windows: every text an operator sees in the
// main window and the dialogs is there, none is empty or a raw key, and the English windows show
// no Chinese.
#include "ops/terminal_registry.h"
#include "scripted_prompter.h"
#include "store/app_dir.h"
#include "store/language.h"
#include "store/profile_file.h"
#include "support/test_support.h"
#include "ui/auto_down_dialog.h"
#include "ui/base_set_dialog.h"
#include "ui/db_connection_dialog.h"
#include "ui/lang_apply.h"
#include "ui/main_window.h"
#include "ui/personnel_dept_dialogs.h"
#include "ui/personnel_edit_user.h"
#include "ui/personnel_rights_dialogs.h"
#include "ui/qt_translations.h"
#include "ui/ribbon.h"
#include "ui/set_group_dialog.h"
#include "ui/set_ring_dialog.h"
#include "ui/terminal_dialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace store = mirelo::store;
namespace ui = mirelo::ui;

namespace {

QString shippedDir() {
    return mirelo::testing::shippedLangDir();
}

// Flags any character in U+3000 to U+9FFF or U+FF00 to U+FFEF. That covers CJK punctuation, kana
// and ideographs, and the half- and full-width forms, so an English window fails on a full-width
// parenthesis (U+FF08) as well as on an ideograph.
bool hasChinese(const QString& s) {
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// One text found under a window. The path is the object's name, or its class name when unnamed,
// followed by the kind of text; it labels failures and lets two runs be compared entry by entry.
struct Shown {
    QString where;
    QString text;
    bool mustHaveText; // a caption: empty would be a blank button or heading
};

// Every operator-visible text under `root`: captions, hints, list items, column headings and
// tree nodes, with the window caption first.
QList<Shown> shownTexts(QWidget* root) {
    // Entries come in depth-first child order after the caption, so two windows built the same way
    // give lists that match index by index, which the switching test relies on.
    QList<Shown> out;
    out.push_back({root->objectName() + QStringLiteral(" caption"), root->windowTitle(), true});
    // Unnamed objects fall back to their class name, so several unnamed widgets can share one
    // path.
    auto path = [](const QObject* o) {
        return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                         : o->objectName();
    };
    auto add = [&](const QObject* o, const QString& what, const QString& text, bool must) {
        out.push_back({path(o) + u' ' + what, text, must});
    };
    // The checks are separate ifs, not else-ifs, so one object can add several entries; a named
    // push button with a tooltip gives both a hint and a caption.
    std::function<void(QObject*)> visit = [&](QObject* o) {
        // Whatever ui::ribbonKind recognises must carry a non-blank caption.
        if (ui::ribbonKind(o))
            add(o, QStringLiteral("caption"), ui::ribbonCaption(o), true);
        // Hints are only recorded when present, so a missing tooltip is never a failure.
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->toolTip().isEmpty())
            add(o, QStringLiteral("hint"), w->toolTip(), false);
        if (auto* l = qobject_cast<QLabel*>(o))
            add(o, QStringLiteral("label"), l->text(), false);
        if (auto* b = qobject_cast<QAbstractButton*>(o)) {
            // Qt's own helper buttons (tab scrollers, table corners) carry no caption.
            const bool captioned = !b->objectName().isEmpty() && b->icon().isNull() &&
                                   (b->inherits("QPushButton") || b->inherits("QCheckBox") ||
                                    b->inherits("QRadioButton"));
            // A button that is not captioned is still recorded, so its text is checked for raw
            // keys and Chinese; only the blank check is skipped.
            add(o, QStringLiteral("caption"), b->text(), captioned);
        }
        if (auto* g = qobject_cast<QGroupBox*>(o))
            add(o, QStringLiteral("title"), g->title(), false);
        // Separators and unnamed actions are skipped entirely; every named action must have text.
        if (auto* a = qobject_cast<QAction*>(o);
            a && !a->isSeparator() && !a->objectName().isEmpty())
            add(o, QStringLiteral("caption"), a->text(), true);
        // Every tab title must be non-blank.
        if (auto* t = qobject_cast<QTabBar*>(o))
            for (int i = 0; i < t->count(); ++i)
                add(o, QStringLiteral("tab %1").arg(i), t->tabText(i), true);
        // A list may start with a blank entry (no value chosen).
        if (auto* c = qobject_cast<QComboBox*>(o); c && c->objectName() != "C_Language")
            for (int i = 0; i < c->count(); ++i)
                add(o, QStringLiteral("item %1").arg(i), c->itemText(i), false);
        // Ribbon check list items must all have text, unlike combo box items.
        if (auto* list = qobject_cast<ui::RibbonCheckList*>(o))
            for (int i = 0; i < list->count(); ++i)
                add(o, QStringLiteral("item %1").arg(i), list->itemText(i), true);
        // Named views only: a list's drop-down view shows the items checked above. An icon
        // list shows no column headings.
        if (auto* v = qobject_cast<QAbstractItemView*>(o);
            v && v->model() && !v->objectName().isEmpty()) {
            const QAbstractItemModel* m = v->model();
            // Headings are read for every named view except list views, and a blank heading is
            // allowed.
            for (int i = 0; i < m->columnCount() && !v->inherits("QListView"); ++i)
                add(o, QStringLiteral("column %1").arg(i),
                    m->headerData(i, Qt::Horizontal).toString(), false);
            // Walks column 0 of every row, recursing into children so tree nodes at any depth are
            // listed. Row numbers restart under each parent, so different nodes can share a path.
            std::function<void(const QModelIndex&)> nodes = [&](const QModelIndex& parent) {
                for (int r = 0; r < m->rowCount(parent); ++r) {
                    const QModelIndex idx = m->index(r, 0, parent);
                    add(o, QStringLiteral("row %1").arg(r), idx.data().toString(), false);
                    nodes(idx);
                }
            };
            // Only tree and list views have their rows walked; other views, such as tables,
            // contribute headings alone.
            if (v->inherits("QTreeView") || v->inherits("QListView"))
                nodes(QModelIndex());
        }
        // Recurses into every child whether shown or not, including actions owned by widgets.
        for (QObject* child : o->children())
            visit(child);
    };
    visit(root);
    return out;
}

// The parameter is both the name written into the profile and the name currentLanguage must report
// afterwards.
class ShippedLanguageTest : public ::testing::TestWithParam<const char*> {
protected:
    // The app dir and shipped directory are set and the language state reset before the profile is
    // written, so the window built in the test starts in the parameter's language.
    void SetUp() override {
        m_dir = mirelo::testing::makeTempDir();
        store::setAppDir(m_dir);
        store::setShippedLanguageDir(shippedDir());
        store::resetLanguageState();
        store::ProfileFile(m_dir + "DOZurov.dat")
            .writeString("System", "Language", QString::fromLatin1(GetParam()));
    }
    // The window is destroyed first. The built-in language and Qt's translations are then
    // restored, so later tests do not start with shipped texts.
    void TearDown() override {
        m_window.reset();
        store::setShippedLanguageDir({});
        store::applyBuiltInLanguage();
        ui::installQtTranslations();
    }

    // Every entry is checked for raw keys and, in English, for Chinese; only entries marked
    // mustHaveText must be non-blank.
    void check(QWidget* root) {
        const bool english = QString::fromLatin1(GetParam()) == "English";
        for (const Shown& s : shownTexts(root)) {
            const std::string where = s.where.toStdString();
            if (s.mustHaveText) {
                EXPECT_FALSE(s.text.trimmed().isEmpty()) << where;
            }
            // A text still holding a key suffix such as ".Caption" means the lookup returned the
            // key instead of a translation.
            for (const char* raw : {".Caption", ".Hint", ".Items", ".Text"})
                EXPECT_FALSE(s.text.contains(QLatin1String(raw)))
                    << where << ": " << s.text.toStdString();
            if (english) {
                EXPECT_FALSE(hasChinese(s.text)) << where << ": " << s.text.toStdString();
            }
        }
    }
    // Shows a dialog once, so that its show handler applies the language, and checks it.
    void checkDialog(QDialog& d) {
        d.show();
        check(&d);
        // Closing hides the dialog; the object itself lives until the end of the test body.
        d.close();
    }

    QString m_dir;
    mirelo::testing::ScriptedPrompter m_prompter;
    // Held by pointer so TearDown can destroy the window before resetting the language globals.
    std::unique_ptr<ui::TFrmMain> m_window;
};

TEST_P(ShippedLanguageTest, MainWindowAndDialogsShowCompleteTexts) {
    // Startup messages go to the scripted prompter, and they are joined into the failure text if
    // startup did not complete.
    m_window = std::make_unique<ui::TFrmMain>(&m_prompter);
    ui::TFrmMain& w = *m_window;
    ASSERT_TRUE(w.startupComplete()) << m_prompter.informations.join('|').toStdString();
    // Proves the profile's language was read and the shipped file loaded, rather than a default
    // being kept.
    ASSERT_EQ(store::currentLanguage(), QString::fromLatin1(GetParam()));
    w.show();
    check(&w);

    // The dialogs are stack objects parented to the main window. They are destroyed at the end of
    // the test body, before TearDown resets m_window, so the window never deletes them itself.
    ui::TFrmBaseSet baseSet(w.state(), m_prompter, &w);
    checkDialog(baseSet);
    ui::TFrmDB db(w.state().settings.dbConnection, m_dir + "Kadrix.db", &w);
    checkDialog(db);
    mirelo::ops::TerminalRegistry registry(w.dataModule().db());
    ui::TFrmNew terminal(registry, m_prompter, &w);
    // Filling the dialog with a proposed new terminal shows its adding layout.
    terminal.setForAdding(registry.proposeNewTerminal());
    checkDialog(terminal);
    ui::TFrmAutoDown autoDown(
        w.dataModule().db(), m_prompter, [] {}, &w);
    checkDialog(autoDown);
    QString deptName;
    ui::TFrmInputDept inputDept(deptName, &w);
    checkDialog(inputDept);
    ui::TFrmSdept moveDept(w.dataModule().db(), m_prompter, &w);
    checkDialog(moveDept);
    ui::TFrmSetPower rights(w.dataModule(), m_prompter, w.worker(), {}, &w);
    checkDialog(rights);
    ui::TFrmCopyPower copyRights(w.dataModule(), m_prompter, w.worker(), {}, &w);
    checkDialog(copyRights);
    ui::EditUserContext ctx;
    ctx.dm = &w.dataModule();
    ctx.prompter = &m_prompter;
    ctx.templateDir = m_dir + "Template/";
    ui::TFrmEditUser editUser(ctx, ui::TFrmEditUser::Mode::Add, {}, &w);
    checkDialog(editUser);
    ui::TFrmSetRing ring(m_prompter, w.batchController(), &w);
    checkDialog(ring);
    ui::TFrmSetGroup doors(w.batchController(), &w);
    checkDialog(doors);
}

// Switching the language in the running window gives the texts a window started in that
// language has: nothing keeps the text of the language it was built in.
TEST_P(ShippedLanguageTest, SwitchingGivesTheTextsOfAFreshStart) {
    // The other of the two instantiated languages, so each run switches away from the language it
    // started in.
    const QString other = QString::fromLatin1(GetParam()) == "English" ? "Chinese" : "English";
    m_window = std::make_unique<ui::TFrmMain>(&m_prompter);
    ASSERT_TRUE(m_window->startupComplete());
    m_window->show();
    auto* combo = m_window->findChild<QComboBox*>("C_Language");
    ASSERT_NE(combo, nullptr);
    // Only the combo's index is changed. The assertion below shows that the store's current
    // language followed with no further call.
    combo->setCurrentIndex(combo->findText(other));
    ASSERT_EQ(store::currentLanguage(), other);
    QStringList switched;
    for (const Shown& s : shownTexts(m_window.get()))
        switched << s.where + u'=' + s.text;
    m_window.reset();

    // Same steps as SetUp, now with the other language, so this window starts in the language the
    // first one switched to.
    store::resetLanguageState();
    store::ProfileFile(m_dir + "DOZurov.dat").writeString("System", "Language", other);
    m_window = std::make_unique<ui::TFrmMain>(&m_prompter);
    m_window->show();
    QStringList fresh;
    for (const Shown& s : shownTexts(m_window.get()))
        fresh << s.where + u'=' + s.text;
    // Compares path=text pairs index by index. A widget built only on one path, or a text left in
    // the old language, shows up as a mismatch.
    ASSERT_EQ(switched.size(), fresh.size());
    for (int i = 0; i < fresh.size(); ++i)
        EXPECT_EQ(switched[i], fresh[i]);
}

// Runs each test once with Chinese and once with English.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedLanguageTest, ::testing::Values("Chinese", "English"));

} // namespace
