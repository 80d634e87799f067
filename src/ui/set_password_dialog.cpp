/*
 * Builds the dialog that changes the administrator password. OK checks the old password against
 * the one held in AppState, then that the two new entries match, then stores the new password;
 * only after the store succeeds is AppState updated and the dialog accepted. Each failed check
 * shows a message and keeps the dialog open.
 */
#include "ui/set_password_dialog.h"

#include "ops/admin_password.h"
#include "ops/prompter.h"
#include "store/texts.h"
#include "ui/app_state.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirelo::ui {

TFrmSetPwd::TFrmSetPwd(AppState& state, ops::Prompter& prompter, const QString& appDir,
                       QWidget* parent)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_appDir(appDir) {
    initDialog(this, QStringLiteral("TFrmSetPwd"), QStringLiteral("修改管理密码"));
    auto* form = new QFormLayout;
    // Makes one masked field with its label; setBuddy ties the label to the field, and input is
    // capped at kMaxLength characters.
    auto field = [&](const char* name, const char* labelName, const char* caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
        e->setMaxLength(kMaxLength);
        e->setMinimumWidth(180);
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QString::fromLatin1(labelName));
        l->setBuddy(e);
        form->addRow(l, e);
        return e;
    };
    OldPass = field("OldPass", "Label1", "旧密码:");
    NewPass = field("NewPass", "Label2", "新密码:");
    RePass = field("RePass", "Label3", "重复新密码:");

    const OkCancelRow row = makeOkCancelRow(this);
    connect(row.ok, &QPushButton::clicked, this, &TFrmSetPwd::S_OKClick);
    connect(row.cancel, &QPushButton::clicked, this, &TFrmSetPwd::S_ExitClick);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(row.layout);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

// Runs on every show, so the language is reapplied and the cursor returns to the old password
// field each time.
void TFrmSetPwd::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ApplyLangToForm(this);
    OldPass->setFocus();
}

void TFrmSetPwd::S_OKClick() {
    if (OldPass->text() != m_state.adminPassword) {
        m_prompter.information(store::text(texts::Msg87));
        OldPass->setFocus();
        return;
    }
    // An empty new password with an empty repetition passes this check.
    if (NewPass->text() != RePass->text()) {
        m_prompter.information(store::text(texts::Msg88));
        NewPass->setFocus();
        return;
    }
    // A password that cannot be written would be asked for at no start: say so, keep the old.
    if (!ops::storeAdminPassword(m_appDir, NewPass->text())) {
        m_prompter.information(store::text(texts::Resource::AdminPwdNotSaved));
        return;
    }
    // Memory changes only after the store succeeded, so both hold the same password.
    m_state.adminPassword = NewPass->text();
    m_prompter.information(store::text(texts::Msg89));
    accept();
}

void TFrmSetPwd::S_ExitClick() {
    reject();
}

} // namespace mirelo::ui
