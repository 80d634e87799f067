// The terminal parameter and status list dialogs over a simulated terminal: what they read,
// what reaches the terminal, the file fallback, the device type rules, the status cache after
// closing, and both shipped languages.
#include "commands/status_list_commands.h"
#include "ops/operation_worker.h"
#include "ops/terminal_list.h"
#include "scripted_prompter.h"
#include "store/language.h"
#include "store/profile_file.h"
#include "store/status_cache.h"
#include "store/terminal_params_file.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"
#include "ui/batch_controller.h"
#include "ui/main_window.h"
#include "ui/params_dialog.h"
#include "ui/qt_translations.h"
#include "ui/status_dialog.h"
#include "window_sim_support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlTableModel>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace mirelo::testing;
using mirelo::ui::TFrmMain;
using mirelo::ui::TFrmSet;
using mirelo::ui::TFrmStatus;
namespace ops = mirelo::ops;
namespace store = mirelo::store;
namespace termsim = mirelo::termsim;

namespace {

// Key presses as the keyboard sends them, so the field's key filter sees each one.
void typeText(QWidget* w, const QString& text) {
    // Each character is sent as a press and release with key code 0 and only its text. A filter
    // that judges by text then accepts or drops it as it would typed input.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// Each test registers a single terminal, points it at the simulator or a closed port, and builds a
// main window. It counts finished batches in m_batches.
class SettingsDialogs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_sim.ok()); }
    // The window goes first. Then the shipped language directory, the built-in texts and the Qt
    // translations are reset, so one language test does not leak into the next.
    void TearDown() override {
        m_window.reset();
        store::setShippedLanguageDir({});
        store::applyBuiltInLanguage();
        mirelo::ui::installQtTranslations();
    }

    // One registered terminal, reachable or not; the window in `language` (built-in texts
    // when empty).
    void start(bool reachable = true, const char* language = nullptr) {
        // The app directory path is used as a prefix, with file names such as DOZurov.dat and
        // MachineInfo.dat appended directly.
        m_dir = freshAppDir();
        // The language goes into the profile before the window is built, so the window reads it
        // when it starts.
        if (language) {
            store::setShippedLanguageDir(mirelo::testing::shippedLangDir());
            store::ProfileFile(m_dir + "DOZurov.dat")
                .writeString("System", "Language", QString::fromLatin1(language));
        }
        // An unreachable terminal is registered as "Lost" on closedPort() instead of the
        // simulator's port.
        ASSERT_NO_FATAL_FAILURE(
            registerTerminals(m_dir, {{"1", "30001", reachable ? "Front" : "Lost",
                                       reachable ? m_sim.tcpPort() : closedPort()}}));
        m_window = std::make_unique<TFrmMain>(&m_prompter);
        ASSERT_EQ(m_window->terminalList().rowCount(), 1);
        // The counter uses the batch controller as its context object, so the connection is
        // dropped when the controller is destroyed.
        QObject::connect(&m_window->batchController(), &mirelo::ui::BatchController::batchFinished,
                         &m_window->batchController(), [this](ops::OperationId) { ++m_batches; });
    }

    // A missing widget is reported by name but still returned as nullptr, so the caller decides
    // whether to go on.
    template <class T> T* child(QObject* in, const char* name) const {
        T* w = in->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QStringList infoTexts() const {
        // Removes a leading bracketed stamp. For example, "[2024-03-05 12:00:00]abc" becomes
        // "abc". The regex is static so it is built only once.
        static const QRegularExpression stamp(QStringLiteral("^\\[[^]]*\\]"));
        QStringList out;
        for (QString line : child<QPlainTextEdit>(m_window.get(), "cx_info")
                                ->toPlainText()
                                .split(u'\n', Qt::SkipEmptyParts))
            out << line.remove(stamp);
        return out;
    }
    bool workerIdle() const { return !m_window->worker().busy(); }

    termsim::SimHost m_sim{simAt(30001)};
    QString m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<TFrmMain> m_window;
    int m_batches = 0;
};

TEST_F(SettingsDialogs, ParametersReadFromTheTerminalChangedAndWrittenBack) {
    m_sim.editState([](termsim::TerminalState& s) {
        // The simulator's raw parameter bytes are set before the dialog loads, so the expected
        // field values below come from the terminal.
        s.basicParams[11] = 20;   // sleep
        s.basicParams[14] = 0x13; // mm/dd/yy, and a time format that does not exist
        s.advancedParams[1] = 7;  // area code
        s.advancedParams[2] = 2;  // fixed area code Wiegand
    });
    start();
    TFrmSet dlg(*m_window, m_window.get());
    dlg.show();
    ASSERT_TRUE(waitFor([&] { return dlg.loaded(); }));
    auto* sleep = child<QLineEdit>(&dlg, "E_Sleep");
    auto* wiegand = child<QComboBox>(&dlg, "E_Wiegand");
    auto* head = child<QLineEdit>(&dlg, "E_wghead");
    EXPECT_EQ(sleep->text(), "20");
    EXPECT_EQ(child<QComboBox>(&dlg, "E_DTFormat")->currentIndex(), 1);
    // Byte 14 holds a time format with no matching entry, so the time format combo is left with no
    // selection (-1).
    EXPECT_EQ(child<QComboBox>(&dlg, "E_TTFormat")->currentIndex(), -1);
    EXPECT_EQ(wiegand->currentIndex(), 2);
    EXPECT_EQ(head->text(), "7");
    // With the Wiegand mode at index 2, the head field is enabled and shows the terminal's area
    // code 7.
    EXPECT_TRUE(head->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(&dlg, "E_pass")->isVisibleTo(&dlg));
    EXPECT_TRUE(infoTexts().isEmpty());

    // The digits filter and the Wiegand rule.
    sleep->clear();
    // The 'x' is dropped by the digits filter while 4 and 5 get through, giving "45".
    typeText(sleep, "4x5");
    EXPECT_EQ(sleep->text(), "45");
    // Switching Wiegand to index 0 disables the head field.
    wiegand->setCurrentIndex(0);
    EXPECT_FALSE(head->isEnabled());

    child<QPushButton>(&dlg, "S_OK")->click();
    // OK asks for exactly one confirmation before writing, and the write runs as a batch that the
    // test waits for.
    ASSERT_EQ(m_prompter.confirmations.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return m_batches == 1; }));
    EXPECT_FALSE(dlg.isVisible());
    const termsim::TerminalState s = m_sim.state();
    EXPECT_EQ(static_cast<quint8>(s.basicParams.at(11)), 45);
    // The time format had no selection: the byte goes as 0xFF.
    EXPECT_EQ(static_cast<quint8>(s.basicParams.at(14)), 0xFF);
    // The chosen Wiegand index 0 reaches the terminal, while the disabled head field still sends
    // its 7.
    EXPECT_EQ(static_cast<quint8>(s.advancedParams.at(2)), 0);
    EXPECT_EQ(static_cast<quint8>(s.advancedParams.at(1)), 7); // disabled, still sent
    EXPECT_EQ(infoTexts(), (QStringList{"设置考勤机参数...", "1[Front]设置考勤机参数成功"}));
    // The values written are also saved to MachineInfo.dat, so the sleep time there becomes "45".
    EXPECT_EQ(store::readTcParam(m_dir + "MachineInfo.dat").sleepTime, "45");
}

TEST_F(SettingsDialogs, ParametersOfAnUnreachableTerminalComeFromTheFile) {
    // The terminal is unreachable, so the dialog falls back to MachineInfo.dat, which is written
    // here with sleep time 77 before the dialog opens.
    start(false);
    store::TerminalParamFields saved = store::defaultParamFields();
    saved.sleepTime = "77";
    ASSERT_TRUE(store::writeTcParam(m_dir + "MachineInfo.dat", saved));
    TFrmSet dlg(*m_window, m_window.get());
    dlg.show();
    ASSERT_TRUE(waitFor([&] { return dlg.loaded(); }));
    EXPECT_EQ(child<QLineEdit>(&dlg, "E_Sleep")->text(), "77");
    EXPECT_EQ(infoTexts(), QStringList{"1[Lost]连接不到机器"});
    // The failed connection shows as "0" in the terminal's answered column.
    EXPECT_EQ(m_window->terminalList().item(0).subItems[ops::SubAnswered], "0");

    // The defaults button: repeat interval 0 and the second Wiegand mode; nothing is sent.
    child<QPushButton>(&dlg, "S_default")->click();
    EXPECT_EQ(child<QLineEdit>(&dlg, "E_Space")->text(), "0");
    EXPECT_EQ(child<QComboBox>(&dlg, "E_Wiegand")->currentIndex(), 1);
    EXPECT_EQ(child<QLineEdit>(&dlg, "E_Sleep")->text(), "10");
    // No frame reached the simulator, which is the "nothing is sent" part of the defaults check.
    EXPECT_EQ(m_sim.framesReceived(), 0);
    dlg.reject();

    // Nothing ticked: Msg40 and no dialog.
    m_window->terminalList().setChecked(0, false);
    child<QToolButton>(m_window.get(), "S_Set")->click();
    EXPECT_EQ(m_prompter.informations, QStringList{"尚未选择考勤机！"});
}

TEST_F(SettingsDialogs, DeviceTypeDisablesWiegandOrTemplateUpdate) {
    start();
    // Type 1 disables the Wiegand combo and its label; type 3 disables the template update combo
    // and its label.
    for (const int type : {1, 3}) {
        m_window->state().settings.deviceType1 = type;
        TFrmSet dlg(*m_window, m_window.get());
        dlg.show();
        ASSERT_TRUE(waitFor([&] { return dlg.loaded(); }));
        EXPECT_EQ(child<QComboBox>(&dlg, "E_Wiegand")->isEnabled(), type != 1) << type;
        EXPECT_EQ(child<QLabel>(&dlg, "Label13")->isEnabled(), type != 1) << type;
        EXPECT_EQ(child<QComboBox>(&dlg, "E_Update")->isEnabled(), type != 3) << type;
        EXPECT_EQ(child<QLabel>(&dlg, "Label16")->isEnabled(), type != 3) << type;
        // Still loaded and still sent.
        EXPECT_EQ(dlg.fields().updateTemplates, 1) << type;
        dlg.reject();
        // Each dialog's load is allowed to finish before the next iteration builds another one.
        ASSERT_TRUE(waitFor([&] { return workerIdle(); }));
    }
}

TEST_F(SettingsDialogs, StatusListEditedSentAndCachedAfterClosing) {
    start();
    // The cache entry is taken before the dialog opens, so it can later show that edits reach the
    // cache only after sending.
    const store::StatusEntry before = store::statusCache().entry(0);
    TFrmStatus dlg(*m_window, m_window.get());
    dlg.show();
    auto* grid = child<QTableView>(&dlg, "cxGrid1");
    auto* model = qobject_cast<QSqlTableModel*>(grid->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 16);
    EXPECT_FALSE(child<QPushButton>(&dlg, "S_Get")->isVisibleTo(&dlg));
    const int text = model->fieldIndex("StatusText");
    const int code = model->fieldIndex("StatusChar");
    EXPECT_EQ(model->headerData(text, Qt::Horizontal).toString(), "状态描述说明");
    // The number is the key and cannot be edited.
    grid->edit(model->index(0, model->fieldIndex("Statusid")));
    EXPECT_EQ(grid->findChild<QLineEdit*>(), nullptr);
    // A code holds two characters, as the column does.
    grid->edit(model->index(0, code));
    auto* editor = grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 2);
    // Escape closes the open code editor, and processEvents lets it go before the model is changed
    // directly.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &escape);
    QCoreApplication::processEvents();
    ASSERT_TRUE(model->setData(model->index(0, text), "上班签到打卡"));
    ASSERT_TRUE(model->setData(model->index(1, text), "Out"));
    ASSERT_TRUE(model->setData(model->index(0, code), "A"));
    // Not yet in the cache while the dialog is open.
    EXPECT_EQ(store::statusCache().entry(0).statusChar, before.statusChar);

    child<QPushButton>(&dlg, "S_Set")->click();
    ASSERT_TRUE(waitFor([&] { return m_batches == 1; }));
    EXPECT_FALSE(dlg.isVisible());
    const QByteArray sent = m_sim.state().statusList;
    EXPECT_EQ(static_cast<quint8>(sent.at(0)), 2);
    // Six double-byte characters: the first five fit in ten bytes.
    EXPECT_EQ(mirelo::commands::decodeStatusList(sent), (QStringList{"上班签到打", "Out"}));
    EXPECT_EQ(infoTexts(), (QStringList{"设置终端状态列表...", "1[Front]设置终端状态列表成功"}));

    // The cache is checked only once the worker is idle, after the dialog has closed.
    ASSERT_TRUE(waitFor([&] { return workerIdle(); }));
    EXPECT_EQ(store::statusCache().entry(0).statusChar, "A");
    EXPECT_EQ(store::statusCache().entry(0).statusText, "上班签到打卡");
}

TEST_F(SettingsDialogs, HiddenReadFillsTheTableFromTheTerminal) {
    m_sim.editState([](termsim::TerminalState& s) {
        std::array<QString, 16> t;
        for (int n = 0; n < 16; ++n)
            t[n] = QString::number(n);
        t[0] = "In";
        t[1] = "Out";
        s.statusList = mirelo::commands::encodeStatusList(t);
    });
    start();
    TFrmStatus dlg(*m_window, m_window.get());
    dlg.show();
    bool read = false;
    QObject::connect(&dlg, &TFrmStatus::statusListRead, [&] { read = true; });
    // S_Get is hidden but still works when clicked from code: it reads the terminal's list into
    // the table.
    child<QPushButton>(&dlg, "S_Get")->click();
    ASSERT_TRUE(waitFor([&] { return read; }));
    EXPECT_EQ(m_prompter.informations, QStringList{"获取终端状态列表成功！"});
    EXPECT_EQ(dlg.descriptions()[1], "Out");
    // Entry 2 keeps the number the simulator encoded for it, so untouched entries also come from
    // the terminal.
    EXPECT_EQ(dlg.descriptions()[2], "2");
    EXPECT_EQ(m_window->terminalList().item(0).subItems[ops::SubAnswered], "1");
    dlg.reject();
}

// The same dialog checks run once for each shipped language name given in the instantiation.
class SettingsDialogLanguages : public SettingsDialogs,
                                public ::testing::WithParamInterface<const char*> {};

// True for any code unit from U+3000 to U+9FFF, a range that spans CJK punctuation, kana and the
// common ideographs.
bool hasChinese(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

TEST_P(SettingsDialogLanguages, EveryTextComesFromTheLanguage) {
    start(true, GetParam());
    const bool english = QString::fromLatin1(GetParam()) == "English";
    TFrmSet params(*m_window, m_window.get());
    params.show();
    ASSERT_TRUE(waitFor([&] { return params.loaded(); }));
    TFrmStatus status(*m_window, m_window.get());
    status.show();
    QStringList shown{params.windowTitle(), status.windowTitle()};
    // Every text a user can see is gathered: titles, labels, buttons, every combo item and the
    // status grid's column headers.
    for (QDialog* d : {static_cast<QDialog*>(&params), static_cast<QDialog*>(&status)}) {
        for (const QLabel* l : d->findChildren<QLabel*>())
            shown << l->text();
        for (const QPushButton* b : d->findChildren<QPushButton*>())
            shown << b->text();
        for (const QComboBox* c : d->findChildren<QComboBox*>())
            for (int i = 0; i < c->count(); ++i)
                shown << c->itemText(i);
    }
    const QAbstractItemModel* grid = child<QTableView>(&status, "cxGrid1")->model();
    for (int col = 0; col < grid->columnCount(); ++col)
        shown << grid->headerData(col, Qt::Horizontal).toString();
    for (const QString& s : shown) {
        EXPECT_FALSE(s.trimmed().isEmpty());
        // Leftover ".Items" or ".Caption" in a text means a key was not resolved from the
        // language.
        EXPECT_FALSE(s.contains(".Items") || s.contains(".Caption")) << s.toStdString();
        if (english) {
            EXPECT_FALSE(hasChinese(s)) << s.toStdString();
        }
    }
    // The lists follow the language and still hold the terminal's choice.
    auto* tt = child<QComboBox>(&params, "E_TTFormat");
    EXPECT_EQ(tt->itemText(1), english ? "12-hour" : "12 小时制");
    // The combo's items are in the chosen language, while index 0 still reflects the simulator's
    // own time format byte.
    EXPECT_EQ(tt->currentIndex(), 0);
    params.reject();
    status.reject();
    ASSERT_TRUE(waitFor([&] { return workerIdle(); }));
}

// Both "Chinese" and "English" run the same language test.
INSTANTIATE_TEST_SUITE_P(Languages, SettingsDialogLanguages,
                         ::testing::Values("Chinese", "English"));

} // namespace
