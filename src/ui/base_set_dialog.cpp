/*
 * Edits the base settings held in AppState: the serial and network reply timeouts and three
 * switches. Every show reloads the fields from the in-memory settings, so values typed before a
 * Cancel do not carry over. OK converts the timeout texts through the store's dialog helpers and
 * runs the voice start or stop hook when the spoken-announcement switch changes. It then writes
 * the settings to the settings file in the application directory and confirms.
 */
#include "ui/base_set_dialog.h"

#include "ops/prompter.h"
#include "store/app_dir.h"
#include "store/settings_file.h"
#include "store/texts.h"
#include "ui/app_state.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace mirelo::ui {

TFrmBaseSet::TFrmBaseSet(AppState& state, ops::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_state(state), m_prompter(prompter) {
    initDialog(this, QStringLiteral("TFrmBaseSet"), QStringLiteral("基本参数设置"));

    auto* group = new QGroupBox(QStringLiteral("基本参数"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);

    auto* label1 = new QLabel(QStringLiteral("串口通讯超时时间(1-5)秒："), group);
    label1->setObjectName(QStringLiteral("Label1"));
    m_comOut = new QLineEdit(group);
    m_comOut->setObjectName(QStringLiteral("E_ComOut"));
    // The field takes one digit at most, and the validator also accepts an empty field, so the
    // range named in the label is left to baseDialogComTimeout.
    m_comOut->setMaxLength(1);
    m_comOut->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]?")), m_comOut));
    m_comOut->setFixedWidth(50);
    auto* label2 = new QLabel(QStringLiteral("网络通讯超时时间(1-20)秒："), group);
    label2->setObjectName(QStringLiteral("Label2"));
    m_netOut = new QLineEdit(group);
    m_netOut->setObjectName(QStringLiteral("E_NetOut"));
    // The field takes up to two digits or nothing; baseDialogNetTimeout turns the text into the
    // stored value.
    m_netOut->setMaxLength(2);
    m_netOut->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,2}")), m_netOut));
    m_netOut->setFixedWidth(50);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_comOut, 0, 1, Qt::AlignLeft);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_netOut, 1, 1, Qt::AlignLeft);

    m_cb1 = new QCheckBox(QStringLiteral("通讯失败时，自动退出当前通讯操作"), group);
    m_cb1->setObjectName(QStringLiteral("CB1"));
    m_cb2 = new QCheckBox(QStringLiteral("实时监控时，语音提示\"部门 姓名\""), group);
    m_cb2->setObjectName(QStringLiteral("CB2"));
    m_cb3 = new QCheckBox(QStringLiteral("下载记录完成后自动清除"), group);
    m_cb3->setObjectName(QStringLiteral("CB3"));
    grid->addWidget(m_cb1, 2, 0, 1, 2);
    grid->addWidget(m_cb2, 3, 0, 1, 2);
    grid->addWidget(m_cb3, 4, 0, 1, 2);

    const OkCancelRow row = makeOkCancelRow(this);
    connect(row.ok, &QPushButton::clicked, this, &TFrmBaseSet::S_OKClick);
    connect(row.cancel, &QPushButton::clicked, this, &TFrmBaseSet::S_ExitClick);

    auto* column = new QVBoxLayout(this);
    column->addWidget(group);
    column->addLayout(row.layout);
    // Fixed size.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmBaseSet::setVoiceHooks(std::function<void()> start, std::function<void()> stop) {
    m_startVoice = std::move(start);
    m_stopVoice = std::move(stop);
}

void TFrmBaseSet::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Unlike the schedule dialog, this reloads on every show, not only the first.
    FormShow();
}

void TFrmBaseSet::FormShow() {
    ApplyLangToForm(this);
    const store::Settings& s = m_state.settings;
    m_comOut->setText(QString::number(s.comRespTimeout));
    m_netOut->setText(QString::number(s.netRespTimeout));
    m_cb1->setChecked(s.autoDisconnect);
    m_cb2->setChecked(s.enableTTS);
    m_cb3->setChecked(s.autoDelRec);
    // Centred on the screen, frame included, at the size the language's captions give it.
    adjustSize();
    if (const QScreen* scr = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(scr->geometry().center());
        move(frame.topLeft());
    }
}

void TFrmBaseSet::S_OKClick() {
    store::Settings& s = m_state.settings;
    // The timeouts reach the link through the settings every job receives.
    s.comRespTimeout = store::baseDialogComTimeout(m_comOut->text());
    s.netRespTimeout = store::baseDialogNetTimeout(m_netOut->text());

    // The new state is compared with the old value before enableTTS is overwritten. A switch left
    // as it was calls neither hook, and a missing hook is skipped.
    const bool speak = m_cb2->isChecked();
    if (speak != s.enableTTS) {
        const auto& hook = speak ? m_startVoice : m_stopVoice;
        if (hook)
            hook();
    }
    s.enableTTS = speak;
    s.autoDisconnect = m_cb1->isChecked();
    s.autoDelRec = m_cb3->isChecked();

    // The file is written only after every field is updated in memory, so it receives the full
    // set.
    store::SettingsFile(store::appDir()).writeBaseSettings(s);
    m_prompter.information(store::text(texts::Msg112));
    accept();
}

void TFrmBaseSet::S_ExitClick() {
    reject();
}

} // namespace mirelo::ui
