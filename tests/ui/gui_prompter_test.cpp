#include "store/language.h"
#include "ui/gui_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct BoxSeen {
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Asks the window's Yes/No question, notes what the box shows and presses `press` (or closes
// the box without a button when it is NoButton).
std::pair<bool, BoxSeen> askAndPress(QMessageBox::StandardButton press) {
    QWidget parent;
    mirelo::ui::GuiPrompter prompter(&parent);
    BoxSeen seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.caption = box->windowTitle();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        if (press == QMessageBox::NoButton)
            box->reject();
        else
            box->button(press)->click();
    });
    const bool answer = prompter.askYesNo(QStringLiteral("Add another?"));
    return {answer, seen};
}

// The Yes/No question shows Yes and No (Yes the default) under the confirmation caption with
// the question icon; only Yes answers true.
TEST(GuiPrompter, YesNoQuestionShowsYesAndNo) {
    const auto [yes, box] = askAndPress(QMessageBox::Yes);
    EXPECT_TRUE(yes);
    EXPECT_EQ(box.caption, mirelo::store::ConfirmCaption());
    EXPECT_EQ(box.icon, QMessageBox::Question);
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.defaultButton, QMessageBox::Yes);

    EXPECT_FALSE(askAndPress(QMessageBox::No).first);
    EXPECT_FALSE(askAndPress(QMessageBox::NoButton).first); // closed: No
}

} // namespace
