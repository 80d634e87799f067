// The administrator password at start-up and in its dialog: three tries, cancelling, the stored
// form of an existing settings file, and a password set in the window asked at the next start.
#include "ops/admin_password.h"
#include "scripted_prompter.h"
#include "store/language.h"
#include "store/profile_file.h"
#include "ui/app_state.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "ui/set_password_dialog.h"
#include "window_sim_support.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace mirelo::testing;
using mirelo::ui::TFrmLogin;
using mirelo::ui::TFrmMain;
using mirelo::ui::TFrmSetPwd;

namespace {

// Expected information texts: a wrong entry with two tries left, one with one try left, and the
// final message when the program ends.
const QString kErrorPwd2 =
    QStringLiteral("管理员密码输入错误，还有 2 次机会，\r\n请重新输入您的密码！");
const QString kErrorPwd1 =
    QStringLiteral("管理员密码输入错误，还有 1 次机会，\r\n请重新输入您的密码！");
const QString kAutoExit = QStringLiteral("管理员密码输入错误，系统终止运行！");

// Only a key press is sent, with no release; that is enough for the login to react to Enter and
// Escape in these tests.
void press(QWidget* w, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
}

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = freshAppDir(); }
    void TearDown() override {
        // The poll timer is stopped first so no pending tick runs while the window is torn down.
        m_poll.stop();
        m_window.reset();
        mirelo::store::resetLanguageState();
    }
    mirelo::store::ProfileFile settings() const {
        // The settings file DOZurov.dat in the test's application directory.
        return mirelo::store::ProfileFile(m_dir + QStringLiteral("DOZurov.dat"));
    }
    QByteArray settingsBytes() const {
        QFile f(m_dir + QStringLiteral("DOZurov.dat"));
        // Raw bytes of the settings file, or empty if it cannot be opened; used to prove the file
        // is unchanged.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TFrmMain& open() {
        // Building TFrmMain runs start-up, login included, inside the constructor, so answerLogin
        // must be armed beforehand.
        m_window = std::make_unique<TFrmMain>(&m_prompter);
        return *m_window;
    }

    // Once the login is open: types each entry and presses Enter, then Escape when asked.
    void answerLogin(const QStringList& entries, bool escapeAfter = false, bool* seen = nullptr) {
        // Drops the handler of an earlier call so only the current entries are typed.
        m_poll.disconnect();
        m_poll.setInterval(5);
        // A 5 ms poll waits for the login to become the active modal widget during construction;
        // it then stops, checks the window is frameless with a password field, and types the
        // entries one by one, stopping once the dialog closes.
        QObject::connect(&m_poll, &QTimer::timeout, [=, this] {
            auto* dlg = qobject_cast<TFrmLogin*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            m_poll.stop();
            if (seen)
                *seen = true;
            EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::FramelessWindowHint));
            auto* pass = dlg->findChild<QLineEdit*>("U_Pass");
            EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
            for (const QString& e : entries) {
                if (!dlg->isVisible())
                    break;
                pass->setText(e);
                press(pass, Qt::Key_Return);
            }
            // Escape is pressed only if the dialog is still open after the entries.
            if (escapeAfter && dlg->isVisible())
                press(pass, Qt::Key_Escape);
        });
        m_poll.start();
    }

    QTimer m_poll;
    QString m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<TFrmMain> m_window;
};

// Two wrong entries say how many tries are left; the third ends the program before the
// database is opened, with nothing written.
TEST_F(LoginTest, ThreeWrongPasswordsEndTheProgram) {
    settings().writeString("SYSCONTROL", "AdminPwd", mirelo::ops::encodeAdminPassword("秘密pw"));
    const QByteArray before = settingsBytes();
    bool seen = false;
    // Wrong, too short, wrong case, then right: the fourth entry is never typed because the third
    // failure ends the program.
    answerLogin({"wrong", "秘密", "秘密PW", "秘密pw"}, false, &seen);
    TFrmMain& w = open();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(w.endRequested());
    EXPECT_FALSE(w.startupComplete());
    EXPECT_EQ(m_prompter.informations, (QStringList{kErrorPwd2, kErrorPwd1, kAutoExit}));
    EXPECT_FALSE(QFile::exists(m_dir + QStringLiteral("Kadrix.db")));
    // No database file and unchanged settings bytes show the end came before the database was
    // opened and nothing was written.
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(LoginTest, CancellingEndsTheProgram) {
    settings().writeString("SYSCONTROL", "AdminPwd", mirelo::ops::encodeAdminPassword("pw"));
    // One wrong entry, then Escape: the program ends with only the two-tries message shown.
    answerLogin({"nope"}, true);
    TFrmMain& w = open();
    EXPECT_TRUE(w.endRequested());
    EXPECT_EQ(m_prompter.informations, QStringList{kErrorPwd2});
    EXPECT_FALSE(QFile::exists(m_dir + QStringLiteral("Kadrix.db")));
}

// A stored form written by the earlier program is read; the right password after a wrong one
// lets start-up go on.
TEST_F(LoginTest, StoredFormOfAnExistingFileIsAskedFor) {
    // A stored form written directly rather than through encodeAdminPassword; of the two entries
    // only the lowercase one is accepted, and the state keeps the plain password.
    settings().writeString("SYSCONTROL", "AdminPwd", "IGFPILAPGJ");
    answerLogin({"Admin", "admin"});
    TFrmMain& w = open();
    EXPECT_FALSE(w.endRequested());
    EXPECT_TRUE(w.startupComplete());
    EXPECT_EQ(w.state().adminPassword, "admin");
    EXPECT_EQ(m_prompter.informations, QStringList{kErrorPwd2});
}

// Without a stored password nothing is asked.
TEST_F(LoginTest, NoPasswordNoLogin) {
    // An empty AdminPwd counts as no password, so no login is shown and start-up completes.
    settings().writeString("SYSCONTROL", "AdminPwd", "");
    TFrmMain& w = open();
    EXPECT_TRUE(w.startupComplete());
    EXPECT_TRUE(m_prompter.informations.isEmpty());
}

// Changing the password in the window: it is written at once and asked at the next start; an
// empty new password removes the login again.
TEST_F(LoginTest, PasswordSetInTheWindowIsAskedAtTheNextStart) {
    TFrmMain& w = open();
    ASSERT_TRUE(w.startupComplete());
    // S_OP opens the set-password dialog modally and the zero-delay timer fills it inside that
    // loop; the old-password field stays empty, matching the empty password of a fresh start.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TFrmSetPwd*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->findChild<QLineEdit*>("NewPass")->setText("new one");
        dlg->findChild<QLineEdit*>("RePass")->setText("new one");
        dlg->findChild<QPushButton*>("S_OK")->click();
    });
    w.findChild<QAction*>("S_OP")->trigger();
    EXPECT_EQ(m_prompter.informations, QStringList{QStringLiteral("管理员密码修改成功！")});
    // The stored value equals encodeAdminPassword of the new text, written while the window is
    // still open.
    EXPECT_EQ(settings().readString("SYSCONTROL", "AdminPwd"),
              mirelo::ops::encodeAdminPassword("new one"));
    // Destroying the window and building a new one stands for the next start, which must now ask
    // for the password.
    m_window.reset();

    m_prompter.informations.clear();
    bool seen = false;
    answerLogin({"new one"}, false, &seen);
    TFrmMain& again = open();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(again.startupComplete());
    EXPECT_TRUE(m_prompter.informations.isEmpty());
}

// The dialog's refusals write nothing; an empty new password writes an empty AdminPwd.
TEST_F(LoginTest, SetPasswordDialogChecksAndWrites) {
    // All cases share one AppState whose password starts as "old"; only the accepted case changes
    // it.
    mirelo::ui::AppState state;
    state.adminPassword = "old";
    struct Case {
        const char* oldPass;
        const char* newPass;
        const char* rePass;
        const char* message;
        const char* stored; // null: nothing written
    };
    // A wrong-case old password is refused, a mismatched confirmation is refused, and an empty new
    // password is accepted, storing an empty AdminPwd.
    const Case cases[] = {
        {"OLD", "a", "a", "旧密码输入不正确，请重新输入！", nullptr},
        {"old", "a", "b", "输入的新密码和确认密码不一致，请重新输入！", nullptr},
        {"old", "", "", "管理员密码修改成功！", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The settings file is removed each round, so its absence proves that a refused case wrote
        // nothing.
        QFile::remove(m_dir + QStringLiteral("DOZurov.dat"));
        m_prompter.informations.clear();
        TFrmSetPwd dlg(state, m_prompter, m_dir);
        dlg.show();
        shot(&dlg, "TFrmSetPwd");
        // Every line edit of the dialog is limited to 50 characters.
        for (auto* e : dlg.findChildren<QLineEdit*>())
            EXPECT_EQ(e->maxLength(), 50);
        dlg.findChild<QLineEdit*>("OldPass")->setText(QString::fromUtf8(c.oldPass));
        dlg.findChild<QLineEdit*>("NewPass")->setText(QString::fromUtf8(c.newPass));
        dlg.findChild<QLineEdit*>("RePass")->setText(QString::fromUtf8(c.rePass));
        // S_OKClick is called directly rather than through the button.
        dlg.S_OKClick();
        EXPECT_EQ(m_prompter.informations, QStringList{QString::fromUtf8(c.message)});
        if (c.stored) {
            EXPECT_EQ(settings().readString("SYSCONTROL", "AdminPwd", "<missing>"), c.stored);
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        } else {
            EXPECT_FALSE(QFile::exists(m_dir + QStringLiteral("DOZurov.dat")));
            EXPECT_NE(dlg.result(), QDialog::Accepted);
        }
    }
    EXPECT_EQ(state.adminPassword, "");
}

// The frameless login moves by its title and by the top band of its background only; each
// scheme has its own background.
TEST_F(LoginTest, LoginMovesByItsTitle) {
    using mirelo::ui::Scheme;
    ScriptedPrompter prompter;
    // Standalone login with the Black scheme; kDragBand is the height of the background's top band
    // that drags the window.
    TFrmLogin dlg("x", Scheme::Black, prompter);
    dlg.show();
    QApplication::processEvents();
    shot(&dlg, "TFrmLogin");
    const QPoint start = dlg.pos();
    // Sends a press, a move and a release to a widget, moving the global position by the same
    // offset as the local one.
    auto drag = [&](QWidget* on, QPoint at, QPoint by) {
        const QPointF global = on->mapToGlobal(QPointF(at));
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &down);
        QMouseEvent move(QEvent::MouseMove, QPointF(at + by), global + QPointF(by), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at + by), global + QPointF(by),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &up);
    };
    auto* image = dlg.findChild<QLabel*>("Image1");
    // A press below kDragBand on the background does not move the window, the title Label2 drags
    // it, and so does the top band: start + (40,30) + (-10,5) = start + (30,35).
    drag(image, QPoint(100, TFrmLogin::kDragBand + 20), QPoint(40, 30));
    EXPECT_EQ(dlg.pos(), start);
    drag(dlg.findChild<QLabel*>("Label2"), QPoint(2, 2), QPoint(40, 30));
    EXPECT_EQ(dlg.pos(), start + QPoint(40, 30));
    drag(image, QPoint(10, 5), QPoint(-10, 5));
    EXPECT_EQ(dlg.pos(), start + QPoint(30, 35));

    auto* pass = dlg.findChild<QLineEdit*>("U_Pass");
    pass->setText("ab");
    // The password echo shows one asterisk per character.
    EXPECT_EQ(pass->displayText(), "**");
    auto* title = dlg.findChild<QLabel*>("Label2");
    // The title is centred horizontally to within one pixel.
    EXPECT_NEAR(title->geometry().center().x(), dlg.width() / 2, 1);
    const QSize s(TFrmLogin::kWidth, TFrmLogin::kHeight);
    // background() renders per scheme at the dialog size; Blue must differ from Black and Silver
    // from Blue.
    EXPECT_NE(TFrmLogin::background(Scheme::Blue, s).toImage(),
              TFrmLogin::background(Scheme::Black, s).toImage());
    EXPECT_NE(TFrmLogin::background(Scheme::Silver, s).toImage(),
              TFrmLogin::background(Scheme::Blue, s).toImage());
}

} // namespace
