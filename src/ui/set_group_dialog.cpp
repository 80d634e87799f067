/*
 * Builds and runs the dialog that edits one door period or one door group from the machine info
 * file and sends it to the ticked terminals through the batch controller. Choosing a number loads
 * that entry into the pickers or the period lists. An apply button copies what is shown into
 * m_sentPeriod or m_sentGroup, turns both apply buttons off and starts a batch. When that batch
 * ends, or cannot start, batchDone saves the copy and turns the buttons back on; until then the
 * dialog cannot be closed.
 */
#include "ui/set_group_dialog.h"

#include "ops/batch_runner.h"
#include "ops/bell_door_ops.h"
#include "ops/prompter.h"
#include "ops/terminal_list.h"
#include "ui/batch_controller.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace mirelo::ui {

namespace {

// Row captions for Monday to Sunday, in picker-row order, so index d labels row 1 + d.
const char* const kDayLabels[7] = {"星期一起止时间：", "星期二起止时间：", "星期三起止时间：",
                                   "星期四起止时间：", "星期五起止时间：", "星期六起止时间：",
                                   "星期日起止时间："};

// Leaves nothing selected, so index i stands for the number first + i and -1 means no number
// chosen.
QComboBox* numberList(QWidget* parent, const char* name, int first, int last) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    for (int n = first; n <= last; ++n)
        c->addItem(QString::number(n));
    c->setCurrentIndex(-1);
    return c;
}

QLabel* label(QWidget* parent, const QString& name, const char* caption) {
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TFrmSetGroup::TFrmSetGroup(BatchController& batches, QWidget* parent)
    : QDialog(parent), m_batches(batches) {
    initDialog(this, QStringLiteral("TFrmSetGroup"), QStringLiteral("设置开门时间段/组"));

    // The period: its number, the apply button, then a start and an end picker per weekday.
    auto* sect = new QGroupBox(QStringLiteral("开门时间段设置"), this);
    sect->setObjectName(QStringLiteral("gbSect"));
    auto* sectGrid = new QGridLayout(sect);
    m_sect = numberList(sect, "cbbSect", 1, store::kDoorPeriods);
    m_sect->setMaxVisibleItems(16);
    m_applySect = new QPushButton(QStringLiteral("设置"), sect);
    m_applySect->setObjectName(QStringLiteral("S_ApplySect"));
    sectGrid->addWidget(label(sect, QStringLiteral("Label11"), "时间段编号："), 0, 0);
    sectGrid->addWidget(m_sect, 0, 1);
    sectGrid->addWidget(m_applySect, 0, 2);
    // Weekday d gets m_pickers[2d] for its start and m_pickers[2d+1] for its end; for Wednesday, d
    // = 2, these are indexes 4 and 5.
    for (int d = 0; d < 7; ++d) {
        sectGrid->addWidget(label(sect, QStringLiteral("Label%1").arg(12 + d), kDayLabels[d]),
                            1 + d, 0);
        for (int which = 0; which < 2; ++which) {
            auto* p = new QTimeEdit(sect);
            p->setObjectName(QStringLiteral("DateTimePicker%1").arg(2 * d + which + 1));
            p->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            p->setTime(QTime(0, 0));
            m_pickers[2 * d + which] = p;
            sectGrid->addWidget(p, 1 + d, 1 + which);
        }
    }
    // Connected after numberList cleared the selection, so building the dialog loads nothing; the
    // first load comes when the user picks a number.
    connect(m_sect, &QComboBox::currentIndexChanged, this, &TFrmSetGroup::cbbSectChange);
    connect(m_applySect, &QPushButton::clicked, this, &TFrmSetGroup::S_ApplySectClick);

    // The group: its number, the apply button and its four periods.
    auto* grp = new QGroupBox(QStringLiteral("组设置"), this);
    grp->setObjectName(QStringLiteral("gbGroup"));
    auto* grpGrid = new QGridLayout(grp);
    m_group = numberList(grp, "cbbGroup", store::kFirstDoorGroup, store::kLastDoorGroup);
    m_applyGroup = new QPushButton(QStringLiteral("设置"), grp);
    m_applyGroup->setObjectName(QStringLiteral("S_ApplyGrp"));
    grpGrid->addWidget(label(grp, QStringLiteral("Label01"), "组编号："), 0, 0);
    grpGrid->addWidget(m_group, 0, 1);
    grpGrid->addWidget(m_applyGroup, 0, 2);
    const char* const periodLabels[4] = {"时间段1：", "时间段2：", "时间段3：", "时间段4："};
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "cbbGroup" + QByteArray::number(i + 1);
        m_groupPeriods[i] = numberList(grp, name.constData(), 1, store::kDoorPeriods);
        grpGrid->addWidget(label(grp, QStringLiteral("Label0%1").arg(i + 2), periodLabels[i]),
                           1 + i, 0);
        grpGrid->addWidget(m_groupPeriods[i], 1 + i, 1);
    }
    grpGrid->setRowStretch(5, 1);
    connect(m_group, &QComboBox::currentIndexChanged, this, &TFrmSetGroup::cbbGroupChange);
    connect(m_applyGroup, &QPushButton::clicked, this, &TFrmSetGroup::S_ApplyGrpClick);

    auto* exit = new QPushButton(QStringLiteral("退出"), this);
    exit->setObjectName(QStringLiteral("S_Exit"));
    connect(exit, &QPushButton::clicked, this, &TFrmSetGroup::S_ExitClick);
    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch(1);
    exitRow->addWidget(exit);

    auto* groups = new QHBoxLayout;
    groups->addWidget(sect);
    groups->addWidget(grp);
    auto* column = new QVBoxLayout(this);
    column->addLayout(groups);
    column->addLayout(exitRow);

    // The controller reports every batch it finishes; batchDone picks out the two this dialog
    // starts.
    connect(&m_batches, &BatchController::batchFinished, this,
            [this](ops::OperationId id) { batchDone(id); });
}

void TFrmSetGroup::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmSetGroup::FormShow() {
    ApplyLangToForm(this);
}

void TFrmSetGroup::cbbSectChange() {
    if (m_sect->currentIndex() >= 0)
        LoadPeriod(m_sect->currentIndex() + 1);
}

// Maps the index back to the group number: index 0 is kFirstDoorGroup, index 3 is kFirstDoorGroup
// + 3.
void TFrmSetGroup::cbbGroupChange() {
    if (m_group->currentIndex() >= 0)
        LoadGroup(m_group->currentIndex() + store::kFirstDoorGroup);
}

// The file gives 14 optional times in picker order, start then end per weekday, so entry i goes
// straight to m_pickers[i].
void TFrmSetGroup::LoadPeriod(int period) {
    const auto times = store::loadDoorPeriod(store::machineInfoPath(), period);
    for (int i = 0; i < 14; ++i)
        if (times[i]) // a stored value that is not a time leaves the picker as it is
            m_pickers[i]->setTime(*times[i]);
}

// Each stored period p selects index p - 1; for p = 5 the list shows "5".
void TFrmSetGroup::LoadGroup(int group) {
    const std::array<int, 4> periods = store::loadDoorGroup(store::machineInfoPath(), group);
    for (int i = 0; i < 4; ++i)
        m_groupPeriods[i]->setCurrentIndex(periods[i] - 1); // none: no selection
}

void TFrmSetGroup::setRunning(bool on) {
    m_running = on;
    m_applySect->setEnabled(!on);
    m_applyGroup->setEnabled(!on);
}

// Ignored with no period chosen or a batch already running. The times are copied first, so what is
// saved at the end is what was sent, even if the pickers change meanwhile.
void TFrmSetGroup::S_ApplySectClick() {
    if (m_sect->currentIndex() < 0 || m_running)
        return;
    m_sentPeriod.number = m_sect->currentIndex() + 1;
    for (int d = 0; d < 7; ++d) {
        m_sentPeriod.start[d] = m_pickers[2 * d]->time();
        m_sentPeriod.end[d] = m_pickers[2 * d + 1]->time();
    }
    setRunning(true);
    // A batch that does not start ends at once through batchDone, which still saves the period and
    // turns the buttons back on.
    if (!m_batches.startBatch(ops::OperationId::SetPeriods,
                              ops::setDoorPeriodRoutine(m_sentPeriod)))
        batchDone(ops::OperationId::SetPeriods);
}

// Same steps as the period apply: check, copy into m_sentGroup, lock the buttons, then start or
// finish at once.
void TFrmSetGroup::S_ApplyGrpClick() {
    if (m_group->currentIndex() < 0 || m_running)
        return;
    m_sentGroup.number = m_group->currentIndex() + store::kFirstDoorGroup;
    for (int i = 0; i < 4; ++i)
        m_sentGroup.periods[i] = m_groupPeriods[i]->currentIndex() + 1; // none: 0
    setRunning(true);
    if (!m_batches.startBatch(ops::OperationId::SetGroups, ops::setDoorGroupRoutine(m_sentGroup)))
        batchDone(ops::OperationId::SetGroups);
}

// Does nothing unless this dialog started a batch. A finished batch of another operation returns
// before setRunning(false), so the buttons stay off until the dialog's own batch ends.
void TFrmSetGroup::batchDone(ops::OperationId id) {
    if (!m_running)
        return;
    if (id == ops::OperationId::SetPeriods)
        store::saveDoorPeriod(store::machineInfoPath(), m_sentPeriod);
    else if (id == ops::OperationId::SetGroups)
        store::saveDoorGroup(store::machineInfoPath(), m_sentGroup);
    else
        return;
    setRunning(false);
}

void TFrmSetGroup::S_ExitClick() {
    reject();
}

// Blocked while a batch runs, which covers both the Exit button and Escape.
void TFrmSetGroup::reject() {
    if (m_running)
        return;
    QDialog::reject();
}

void TFrmSetGroup::closeEvent(QCloseEvent* e) {
    if (m_running) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// With no terminal ticked only the message is shown; otherwise the dialog runs modal on the stack
// and is gone when exec returns.
void S_SetGroupClick(TFrmMain& window) {
    if (window.terminalList().checkedCount() == 0) {
        window.prompter().information(ops::noTerminalTickedText());
        return;
    }
    TFrmSetGroup dlg(window.batchController(), &window);
    dlg.exec();
}

} // namespace mirelo::ui
