/*
 * Edits the scheduled record download: an on/off switch and a read-only list of times that changes
 * only through Add and Clear. The first show loads the stored schedule, marks entries that do not
 * parse as times and centres the dialog. Add goes through ops::addScheduleTime, which may refuse a
 * time as already listed or as one too many. OK refuses an enabled schedule without times, saves
 * through saveSchedule, runs the saved callback and closes; a save error keeps the dialog open.
 */
#include "ui/auto_down_dialog.h"

#include "ops/prompter.h"
#include "ops/schedule.h"
#include "store/texts.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace mirelo::ui {

TFrmAutoDown::TFrmAutoDown(const QSqlDatabase& db, ops::Prompter& prompter,
                           std::function<void()> saved, QWidget* parent)
    : QDialog(parent), m_db(db), m_prompter(prompter), m_saved(std::move(saved)) {
    initDialog(this, QStringLiteral("TFrmAutoDown"), QStringLiteral("定时下载考勤记录"));

    m_cb1 = new QCheckBox(QStringLiteral("启用定时下载"), this);
    m_cb1->setObjectName(QStringLiteral("CB1"));
    connect(m_cb1, &QCheckBox::clicked, this, &TFrmAutoDown::CB1Click);

    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(m_group);
    auto* label1 = new QLabel(QStringLiteral("定时下载的时间："), m_group);
    label1->setObjectName(QStringLiteral("Label1"));
    m_times = new QLineEdit(m_group);
    m_times->setObjectName(QStringLiteral("E_Time"));
    // It is read-only so that the list changes only through Add and Clear, which keeps the
    // invalid-entry label in step with the text.
    m_times->setReadOnly(true);
    m_times->setMinimumWidth(220);
    m_invalid = new QLabel(m_group);
    m_invalid->setObjectName(QStringLiteral("L_Invalid"));
    m_invalid->setStyleSheet(QStringLiteral("color: red"));
    m_invalid->hide();
    auto* label2 = new QLabel(QStringLiteral("时间："), m_group);
    label2->setObjectName(QStringLiteral("Label2"));
    m_time = new QTimeEdit(m_group);
    m_time->setObjectName(QStringLiteral("S_Time"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_time->setTime(QTime(8, 0));
    auto* add = new QPushButton(QStringLiteral("增加"), m_group);
    add->setObjectName(QStringLiteral("S_Add"));
    auto* clear = new QPushButton(QStringLiteral("清除时间"), m_group);
    clear->setObjectName(QStringLiteral("S_Clear"));
    connect(add, &QPushButton::clicked, this, &TFrmAutoDown::S_AddClick);
    connect(clear, &QPushButton::clicked, this, &TFrmAutoDown::S_ClearClick);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_times, 0, 1, 1, 3);
    grid->addWidget(m_invalid, 1, 1, 1, 3);
    grid->addWidget(label2, 2, 0);
    grid->addWidget(m_time, 2, 1);
    grid->addWidget(add, 2, 2);
    grid->addWidget(clear, 2, 3);
    // It stays disabled until FormShow applies the stored switch through CB1Click.
    m_group->setEnabled(false);

    const OkCancelRow row = makeOkCancelRow(this);
    connect(row.ok, &QPushButton::clicked, this, &TFrmAutoDown::S_OKClick);
    connect(row.cancel, &QPushButton::clicked, this, &TFrmAutoDown::S_ExitClick);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_cb1);
    column->addWidget(m_group);
    column->addLayout(row.layout);
    // The dialog takes its content's size hint, so longer captions after the language is applied
    // resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmAutoDown::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // showEvent fires on every show; the flag limits loading the row and centring to the first
    // show only.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmAutoDown::FormShow() {
    ApplyLangToForm(this);
    const ops::BaseParaSchedule s = ops::loadSchedule(m_db);
    if (s.hasRow) {
        m_cb1->setChecked(s.isAutoDownRec);
        m_times->setText(s.downRecTime);
    }
    showInvalidTimes();
    // It is called directly because setChecked does not emit clicked, so the group's enabled state
    // follows the loaded switch.
    CB1Click();
    // It aligns the widget's rect centre with the screen centre; the window frame is not counted.
    if (const QScreen* scr = screen())
        move(scr->geometry().center() - rect().center());
}

void TFrmAutoDown::inform(const store::TextKey& text) {
    m_prompter.information(store::text(text));
}

void TFrmAutoDown::showInvalidTimes() {
    // The whole list is parsed again each time; unreadable entries follow the prefix text, joined
    // with "; ".
    const QStringList invalid = ops::parseScheduleTimes(m_times->text()).invalid;
    m_invalid->setText(invalid.isEmpty() ? QString()
                                         : store::text(texts::FrmAutoDown::InvalidTimes) +
                                               invalid.join(QStringLiteral("; ")));
    m_invalid->setVisible(!invalid.isEmpty());
}

void TFrmAutoDown::CB1Click() {
    m_group->setEnabled(m_cb1->isChecked());
}

void TFrmAutoDown::S_AddClick() {
    QString times = m_times->text();
    // addScheduleTime edits the local copy, and the field is updated only on Added, so a refused
    // time leaves the list untouched.
    switch (ops::addScheduleTime(times, m_time->time())) {
    case ops::AddTimeResult::TooMany:
        inform(texts::Msg105);
        return;
    case ops::AddTimeResult::AlreadyThere:
        inform(texts::Msg106);
        return;
    case ops::AddTimeResult::Added:
        m_times->setText(times);
        showInvalidTimes();
        return;
    }
}

void TFrmAutoDown::S_ClearClick() {
    m_times->clear();
    showInvalidTimes();
}

void TFrmAutoDown::S_OKClick() {
    // An enabled schedule needs at least one time; a disabled one may be saved with an empty list.
    if (m_cb1->isChecked() && m_times->text().isEmpty()) {
        inform(texts::Msg107);
        return;
    }
    QString error;
    const QString company = store::text(texts::Resource::DeptName);
    if (!ops::saveSchedule(m_db, m_cb1->isChecked(), m_times->text(), company, &error)) {
        m_prompter.information(error);
        return;
    }
    // It runs only after a successful save, before the confirmation message and closing.
    if (m_saved)
        m_saved();
    inform(texts::Msg108);
    accept();
}

void TFrmAutoDown::S_ExitClick() {
    reject();
}

} // namespace mirelo::ui
