/*
 * Exercises the basic-settings dialog against an AppState and a scripted prompter. It checks the
 * captions and centring, the keyboard filtering of the two timeout fields, clamping and saving on
 * OK, the voice hooks, and that Cancel leaves everything untouched. Each test gets a fresh app
 * folder, so the profile file DOZurov.dat exists only once OK has written it.
 */
#include "scripted_prompter.h"
#include "store/app_dir.h"
#include "store/profile_file.h"
#include "support/test_support.h"
#include "ui/app_state.h"
#include "ui/base_set_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

using mirelo::testing::ScriptedPrompter;
using mirelo::ui::TFrmBaseSet;

namespace {

// Types as the operator would, key by key.
void typeKeys(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        // Key code 0 with the character as its text, so the field's own key handling filters it,
        // unlike setText.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

void pressBackspace(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

class BaseSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = mirelo::testing::makeTempDir();
        mirelo::store::setAppDir(m_dir);
        // The distinct values 3 and 7 show that each field displays its own setting.
        m_state.settings.comRespTimeout = 3;
        m_state.settings.netRespTimeout = 7;
        m_dialog = std::make_unique<TFrmBaseSet>(m_state, m_prompter);
        m_dialog->show();
        // The hooks only count their calls, so tests can tell how often speech was started or
        // stopped.
        m_dialog->setVoiceHooks([this] { ++m_started; }, [this] { ++m_stopped; });
    }

    template <class T> T* child(const char* name) const {
        return m_dialog->findChild<T*>(QString::fromLatin1(name));
    }
    // Reads a key from the SYSCONTROL section of this test's profile file; "<missing>" stands for
    // an absent key.
    QString saved(const char* key) const {
        return mirelo::store::ProfileFile(m_dir + QStringLiteral("DOZurov.dat"))
            .readString(QStringLiteral("SYSCONTROL"), QString::fromLatin1(key),
                        QStringLiteral("<missing>"));
    }

    QString m_dir;
    mirelo::ui::AppState m_state;
    ScriptedPrompter m_prompter;
    std::unique_ptr<TFrmBaseSet> m_dialog;
    int m_started = 0;
    int m_stopped = 0;
};

TEST_F(BaseSetTest, ShowsCaptionsAndTheSettingsInMemory) {
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("基本参数设置"));
    EXPECT_EQ(child<QLineEdit>("E_ComOut")->text(), "3");
    EXPECT_EQ(child<QLineEdit>("E_NetOut")->text(), "7");
    EXPECT_EQ(child<QPushButton>("S_OK")->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(child<QPushButton>("S_Exit")->text(), QStringLiteral("取消(&C)"));
    EXPECT_EQ(child<QCheckBox>("CB2")->text(), QStringLiteral("实时监控时，语音提示\"部门 姓名\""));
    // Centred on the screen at its final size.
    const QPoint offCentre =
        m_dialog->frameGeometry().center() - m_dialog->screen()->geometry().center();
    // A tolerance of one pixel allows for integer rounding when halving sizes.
    EXPECT_LE(offCentre.manhattanLength(), 1) << offCentre.x() << "," << offCentre.y();
}

TEST_F(BaseSetTest, TimeoutFieldsTakeOnlyDigitsUpToTheirLength) {
    auto* com = child<QLineEdit>("E_ComOut");
    auto* net = child<QLineEdit>("E_NetOut");
    com->clear();
    // Letters, minus and space are dropped. "a-47" keeps only 4, so this field takes one digit,
    // while "x1 23" becomes "12" in the other, which takes two.
    typeKeys(com, QStringLiteral("a-47"));
    EXPECT_EQ(com->text(), "4");
    net->clear();
    typeKeys(net, QStringLiteral("x1 23"));
    EXPECT_EQ(net->text(), "12");
    pressBackspace(net);
    EXPECT_EQ(net->text(), "1");
}

// Texts put into the two fields, and the values OK must store after clamping.
struct ClampCase {
    const char* com;
    const char* net;
    int comSaved;
    int netSaved;
};

class BaseSetClampTest : public BaseSetTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(BaseSetClampTest, OkClampsStoresAndWritesTheKeys) {
    const ClampCase c = GetParam();
    child<QLineEdit>("E_ComOut")->setText(QString::fromLatin1(c.com));
    child<QLineEdit>("E_NetOut")->setText(QString::fromLatin1(c.net));
    child<QCheckBox>("CB1")->setChecked(true);
    child<QCheckBox>("CB3")->setChecked(true);
    child<QPushButton>("S_OK")->click();

    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_state.settings.comRespTimeout, c.comSaved);
    EXPECT_EQ(m_state.settings.netRespTimeout, c.netSaved);
    EXPECT_EQ(saved("COM_RespTimeout"), QString::number(c.comSaved));
    EXPECT_EQ(saved("NET_RespTimeout"), QString::number(c.netSaved));
    // CB1 and CB3, ticked above, become AutoDisconnect and AutoDelRec 1, while the untouched CB2
    // stays EnableTTS 0.
    EXPECT_EQ(saved("AutoDisconnect"), "1");
    EXPECT_EQ(saved("EnableTTS"), "0");
    EXPECT_EQ(saved("AutoDelRec"), "1");
    EXPECT_TRUE(m_state.settings.autoDisconnect);
    EXPECT_TRUE(m_state.settings.autoDelRec);
    EXPECT_EQ(m_prompter.informations, QStringList{QStringLiteral("基本参数设置完成！")});
}

// Empty fields give 2 and 5; 0 rises to 1; the first field tops out at 5 and the second at 20;
// in-range values such as 4 and 20 stay as typed.
INSTANTIATE_TEST_SUITE_P(Clamps, BaseSetClampTest,
                         ::testing::Values(ClampCase{"", "", 2, 5}, ClampCase{"0", "0", 1, 1},
                                           ClampCase{"6", "21", 5, 20}, ClampCase{"9", "99", 5, 20},
                                           ClampCase{"4", "20", 4, 20}, ClampCase{"1", "1", 1, 1}));

TEST_F(BaseSetTest, SpeechThreadFollowsTheAnnouncementSwitch) {
    child<QCheckBox>("CB2")->setChecked(true);
    child<QPushButton>("S_OK")->click();
    EXPECT_EQ(m_started, 1);
    EXPECT_EQ(m_stopped, 0);
    EXPECT_TRUE(m_state.settings.enableTTS);
    EXPECT_EQ(saved("EnableTTS"), "1");

    // Unchanged: neither started nor stopped again.
    m_dialog->show();
    // Showing again reuses the same dialog, which kept CB2 ticked from the first round.
    child<QPushButton>("S_OK")->click();
    EXPECT_EQ(m_started, 1);
    EXPECT_EQ(m_stopped, 0);

    // Unticking now differs from the stored true, so only the stop hook fires.
    m_dialog->show();
    child<QCheckBox>("CB2")->setChecked(false);
    child<QPushButton>("S_OK")->click();
    EXPECT_EQ(m_stopped, 1);
    EXPECT_FALSE(m_state.settings.enableTTS);
}

TEST_F(BaseSetTest, CancelChangesNothing) {
    child<QLineEdit>("E_ComOut")->setText(QStringLiteral("5"));
    child<QCheckBox>("CB1")->setChecked(true);
    child<QPushButton>("S_Exit")->click();
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(m_state.settings.comRespTimeout, 3);
    EXPECT_FALSE(m_state.settings.autoDisconnect);
    // The file is absent because the fresh folder held none and Cancel wrote nothing.
    EXPECT_FALSE(QFile::exists(m_dir + QStringLiteral("DOZurov.dat")));
    EXPECT_TRUE(m_prompter.informations.isEmpty());
}

} // namespace
