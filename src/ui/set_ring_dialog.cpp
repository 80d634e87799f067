/*
 * Builds and runs the bell schedule dialog. The list is loaded from the machine info file on first
 * show; Add and Delete change only the list on screen. OK checks every time, then sends the whole
 * list, with the first-free value read at load, through a SetBells batch. When that batch
 * finishes, or fails to start, the list is saved to the file and the dialog closes; while the
 * batch runs the dialog cannot be closed.
 */
#include "ui/set_ring_dialog.h"

#include "commands/bell_door_commands.h"
#include "ops/batch_runner.h"
#include "ops/bell_door_ops.h"
#include "ops/prompter.h"
#include "ops/terminal_list.h"
#include "store/app_dir.h"
#include "store/bell_door_presets.h"
#include "store/texts.h"
#include "ui/batch_controller.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"
#include "ui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mirelo::ui {

namespace {

// CB1 to CB7 are Monday to Sunday; their bits in the day mask.
constexpr int kDayBits[7] = {store::Monday, store::Tuesday,  store::Wednesday, store::Thursday,
                             store::Friday, store::Saturday, store::Sunday};
// Captions in the same Monday-to-Sunday order as kDayBits, so box i maps to bit kDayBits[i].
const char* const kDayCaptions[7] = {"星期一", "星期二", "星期三", "星期四",
                                     "星期五", "星期六", "星期日"};

} // namespace

TFrmSetRing::TFrmSetRing(ops::Prompter& prompter, BatchController& batches, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_batches(batches) {
    initDialog(this, QStringLiteral("TFrmSetRing"), QStringLiteral("设置打铃时间(适用于RK-M)"));

    auto* label1 = new QLabel(QStringLiteral("打铃时间列表："), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("打铃时间"), QStringLiteral("星期")});
    m_list->setProperty("langColumns", QStringList{QStringLiteral("ListView1.Columns[0]"),
                                                   QStringLiteral("ListView1.Columns[1]")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMinimumSize(200, 260);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TFrmSetRing::ListView1Click);

    auto* group = new QGroupBox(QStringLiteral("详细信息"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    auto* label2 = new QLabel(QStringLiteral("打铃时间："), group);
    label2->setObjectName(QStringLiteral("Label2"));
    m_time = new QLineEdit(group);
    m_time->setObjectName(QStringLiteral("T_Ringtime"));
    // An optional and a required hour digit, the colon, two required minute digits.
    m_time->setInputMask(QStringLiteral("09:99;_"));
    m_time->setText(QStringLiteral("00:00"));
    grid->addWidget(label2, 0, 0);
    grid->addWidget(m_time, 0, 1);
    for (int i = 0; i < 7; ++i) {
        m_days[i] = new QCheckBox(QString::fromUtf8(kDayCaptions[i]), group);
        m_days[i]->setObjectName(QStringLiteral("CB%1").arg(i + 1));
        m_days[i]->setChecked(i < 5); // Monday to Friday
        grid->addWidget(m_days[i], 1 + i, 0, 1, 2);
    }

    auto* add = new QPushButton(QStringLiteral("增加(&A)"), this);
    add->setObjectName(QStringLiteral("S_Add"));
    auto* del = new QPushButton(QStringLiteral("删除(&D)"), this);
    del->setObjectName(QStringLiteral("S_Del"));
    connect(add, &QPushButton::clicked, this, &TFrmSetRing::S_AddClick);
    connect(del, &QPushButton::clicked, this, &TFrmSetRing::S_DelClick);
    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(add);
    editButtons->addWidget(del);
    editButtons->addStretch(1);

    const OkCancelRow row = makeOkCancelRow(this);
    m_ok = row.ok;
    connect(row.ok, &QPushButton::clicked, this, &TFrmSetRing::S_OKClick);
    connect(row.cancel, &QPushButton::clicked, this, &TFrmSetRing::S_ExitClick);

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(label1);
    listColumn->addWidget(m_list, 1);
    auto* detailColumn = new QVBoxLayout;
    detailColumn->addWidget(group);
    detailColumn->addLayout(editButtons);
    detailColumn->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(listColumn, 1);
    top->addLayout(detailColumn);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top, 1);
    column->addLayout(row.layout);

    // Only the SetBells batch this dialog started closes it; other finished batches are ignored.
    connect(&m_batches, &BatchController::batchFinished, this, [this](ops::OperationId id) {
        if (m_running && id == ops::OperationId::SetBells)
            batchDone();
    });
}

// Runs once per dialog, so a second show does not reload the list over edits made on screen.
void TFrmSetRing::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmSetRing::FormShow() {
    ApplyLangToForm(this);
    LoadBellList();
}

// Column 1 shows the day mask as a number; the same mask is kept as UserRole data, and only that
// data is read back by selection, OK and save. With Monday and Friday ticked the mask is
// store::Monday | store::Friday.
void TFrmSetRing::addItem(const QString& time, int days) {
    auto* item = new QTreeWidgetItem(m_list, {time, QString::number(days)});
    item->setData(1, Qt::UserRole, days);
}

// The list is cleared before refilling; firstFree from the file is kept so OK can send it back
// unchanged.
void TFrmSetRing::LoadBellList() {
    const store::StoredBells stored = store::loadBellList(store::machineInfoPath());
    m_list->clear();
    for (const store::Bell& b : stored.bells)
        addItem(b.time, b.days);
    m_firstFree = stored.firstFree;
}

// Writes the rows in their on-screen order, time text and mask from UserRole.
void TFrmSetRing::SaveBellList() {
    QVector<store::Bell> bells;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = m_list->topLevelItem(i);
        bells.append({it->text(0), it->data(1, Qt::UserRole).toInt()});
    }
    store::saveBellList(store::machineInfoPath(), bells);
}

// When the selection becomes empty, for example after a delete, the detail fields keep their last
// values.
void TFrmSetRing::ListView1Click() {
    const QList<QTreeWidgetItem*> sel = m_list->selectedItems();
    if (sel.isEmpty())
        return;
    m_time->setText(sel.first()->text(0));
    const int days = sel.first()->data(1, Qt::UserRole).toInt();
    for (int i = 0; i < 7; ++i)
        m_days[i]->setChecked((days & kDayBits[i]) != 0);
}

// With no digit typed the click does nothing and shows no message.
void TFrmSetRing::S_AddClick() {
    const QString typed = m_time->text();
    if (!typed.contains(QRegularExpression(QStringLiteral("\\d"))))
        return;
    // Hours above 23 and minutes above 59 fit the mask but are no time of day.
    const std::optional<QTime> t = commands::bellTimeOf(typed);
    if (!t) {
        m_prompter.information(store::text(texts::MsgBadBellTime) + typed);
        return;
    }
    // Checked after the time, so a bad time is reported even when the list is full; at kBellSlots
    // rows no more can be added.
    if (m_list->topLevelItemCount() >= store::kBellSlots) {
        m_prompter.information(store::text(texts::Msg90));
        return;
    }
    // Duplicates are found on the normalized text from bellTimeText, the same form stored in the
    // list, and by time only: the same time on other days is still refused.
    const QString time = commands::bellTimeText(*t);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->text(0) == time) {
            m_prompter.information(store::text(texts::Msg91));
            return;
        }
    }
    // The mask is built from the boxes at the moment of the click; nothing is sent or saved until
    // OK.
    int days = 0;
    for (int i = 0; i < 7; ++i)
        if (m_days[i]->isChecked())
            days |= kDayBits[i];
    addItem(time, days);
}

void TFrmSetRing::S_DelClick() {
    const QList<QTreeWidgetItem*> sel = m_list->selectedItems();
    if (sel.isEmpty())
        return;
    // Only the first selected row is deleted; the selection mode allows just one, and deleting the
    // item removes it from the tree.
    if (!m_prompter.confirm(store::text(texts::Msg98), ops::DefaultButton::Ok))
        return;
    delete sel.first();
}

// Every row is checked before anything starts, so one bad time sends nothing and leaves the dialog
// open with OK still enabled.
void TFrmSetRing::S_OKClick() {
    commands::BellSchedule schedule;
    schedule.firstFree = m_firstFree;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = m_list->topLevelItem(i);
        // A time stored by hand (or by an older version) that is not a time cannot be sent.
        if (!commands::bellTimeOf(it->text(0))) {
            m_prompter.information(store::text(texts::MsgBadBellTime) + it->text(0));
            return;
        }
        schedule.bells.append({it->text(0), it->data(1, Qt::UserRole).toInt()});
    }
    m_ok->setEnabled(false);
    // m_running is true only when the batch really started; otherwise batchDone runs at once, so
    // the list is still saved and the dialog closes.
    m_running = m_batches.startBatch(ops::OperationId::SetBells, ops::setBellsRoutine(schedule));
    if (!m_running)
        batchDone();
}

// Saves and accepts whatever the terminals answered, so the file matches what was sent.
void TFrmSetRing::batchDone() {
    m_running = false;
    m_ok->setEnabled(true);
    SaveBellList();
    accept();
}

void TFrmSetRing::S_ExitClick() {
    reject();
}

// While the batch runs Exit and Escape do nothing; batchDone closes the dialog through accept
// instead.
void TFrmSetRing::reject() {
    if (m_running)
        return;
    QDialog::reject();
}

void TFrmSetRing::closeEvent(QCloseEvent* e) {
    if (m_running) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Without a ticked terminal only the message is shown and no dialog is made.
void S_SetRingClick(TFrmMain& window) {
    if (window.terminalList().checkedCount() == 0) {
        window.prompter().information(ops::noTerminalTickedText());
        return;
    }
    TFrmSetRing dlg(window.prompter(), window.batchController(), &window);
    dlg.exec();
}

} // namespace mirelo::ui
