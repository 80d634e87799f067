/*
 * Dialog for the message list of one terminal, worked over a link that the dialog keeps open. Each
 * button posts a job through HeldLink::post. The first lambda does the terminal work with the
 * operation context and writes into a result held by shared_ptr. The second lambda runs once the
 * job is over and updates the list, the busy state and the prompt. The list model is filled only
 * by reads and trimmed by deletes; the text field is held to the terminal's byte limit as it is
 * typed.
 */
#include "ui/message_dialog.h"

#include "commands/message_commands.h"
#include "core/clock.h"
#include "ops/operation_worker.h"
#include "ops/prompter.h"
#include "personnel/employee.h"
#include "personnel/employee_lookup.h"
#include "store/text_codec.h"
#include "store/texts.h"
#include "ui/dialog_parts.h"
#include "ui/held_link.h"
#include "ui/lang_apply.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace mirelo::ui {

namespace {

// Column order of the list model. ColumnCount is the number of columns (seven) and sizes both the
// model and the language column names. ColSlot is the sort key and the column the delete reads
// slot numbers from.
enum Column { ColSlot, ColKind, ColUcode, ColName, ColStart, ColEnd, ColText, ColumnCount };

// One row of the list as a read job finds it.
struct MessageRow {
    // Index data of the message as ReadMessageIndex returned it: slot, user id, start and end
    // dates.
    commands::MessageEntry entry;
    // Empty when ReadMessageText failed for this slot.
    QString text;
    // Filled only for a nonzero user id whose text was read and who is found in the database;
    // otherwise both stay empty.
    QString name;
    QString dept;
};

// The text with characters taken off its end until it fits the terminal's 48 bytes.
QString cutToMessageBytes(QString text) {
    // Each pass re-encodes the whole text, so trimming stops at the first length within
    // kMessageTextSize.
    while (store::TextCodec::encode(text, commands::kTerminalCodePage).size() >
           commands::kMessageTextSize) {
        // A low surrogate at the end is the second half of a pair, so both halves go together and
        // no lone high surrogate is left. Example: 23 double-byte characters (46 bytes) plus three
        // single-byte ones make 49 bytes; one chop gives 48 and the loop stops.
        const bool pair = text.size() >= 2 && text.back().isLowSurrogate();
        text.chop(pair ? 2 : 1);
    }
    return text;
}

} // namespace

TFrmMessage::TFrmMessage(HeldLink* link, ops::OperationWorker& worker, ops::Prompter& prompter,
                         QWidget* parent)
    : QDialog(parent), m_link(link), m_prompter(prompter) {
    initDialog(this, QStringLiteral("TFrmMessage"), QStringLiteral("消息管理(适应于RK-M)"));
    // Reparenting makes the dialog the link's owner, so the link is deleted together with the
    // dialog.
    m_link->setParent(this);

    auto label = [this](int n, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QStringLiteral("Label%1").arg(n));
        return l;
    };
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, pressing Enter in a field does not click whichever button last had
        // focus.
        b->setAutoDefault(false);
        return b;
    };

    m_flag = new QComboBox(this);
    m_flag->setObjectName(QStringLiteral("E_Flag"));
    m_flag->addItems({QStringLiteral("私人消息"), QStringLiteral("公共消息")});
    m_userid = new QLineEdit(this);
    m_userid->setObjectName(QStringLiteral("E_Userid"));
    // Up to six digits, and empty is allowed; this keeps the value small enough for toULongLong in
    // S_AddClick.
    m_userid->setMaxLength(6);
    m_userid->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_userid));
    m_start = new QDateEdit(this);
    m_start->setObjectName(QStringLiteral("S_Date"));
    m_start->setCalendarPopup(true);
    m_start->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_end = new QDateEdit(this);
    m_end->setObjectName(QStringLiteral("E_Date"));
    m_end->setCalendarPopup(true);
    m_end->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("E_Text"));
    // At most 48 bytes in the terminal's code page: a double-byte character counts two.
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Setting the trimmed text emits textChanged again, but the second call finds that the
        // text fits and stops, so there is no loop. A pasted long text is cut at its end.
        const QString fitted = cutToMessageBytes(t);
        if (fitted != t)
            m_text->setText(fitted);
    });

    m_add = button("S_Add", "增加消息");
    m_read = button("S_Read", "读取消息");
    m_delSel = button("S_Delsel", "删除选择的消息");
    m_delAll = button("S_Delall", "删除全部消息");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("PB_"));
    // A 0..1 range at value 0 shows an empty bar; a 0..0 range would make QProgressBar show a busy
    // indicator instead.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);

    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("类型"),
                                        QStringLiteral("编号"), QStringLiteral("姓名"),
                                        QStringLiteral("开始日期"), QStringLiteral("结束日期"),
                                        QStringLiteral("消息内容")});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    QStringList columns;
    // Names run from Column1 to Column7, one per model column, and are stored on the view under
    // langColumns.
    for (int c = 1; c <= ColumnCount; ++c)
        columns << QStringLiteral("cxGrid1DBTableView1Column%1").arg(c);
    m_grid->setProperty("langColumns", columns);

    auto* fields = new QGridLayout;
    fields->addWidget(label(1, "消息类型："), 0, 0);
    fields->addWidget(m_flag, 0, 1);
    fields->addWidget(label(2, "员工编号："), 0, 2);
    fields->addWidget(m_userid, 0, 3);
    fields->addWidget(label(3, "开始日期："), 1, 0);
    fields->addWidget(m_start, 1, 1);
    fields->addWidget(label(4, "结束日期："), 1, 2);
    fields->addWidget(m_end, 1, 3);
    fields->addWidget(label(5, "消息内容："), 2, 0);
    fields->addWidget(m_text, 2, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_add, m_read, m_delSel, m_delAll})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->addLayout(fields);
    column->addLayout(buttons);
    column->addWidget(m_progress);
    column->addWidget(label(6, "消息列表："));
    column->addWidget(m_grid, 1);
    resize(720, 480);

    // Choosing the public kind forces the employee number to 0 through E_FlagChange.
    connect(m_flag, &QComboBox::currentIndexChanged, this, &TFrmMessage::E_FlagChange);
    connect(m_add, &QPushButton::clicked, this, &TFrmMessage::S_AddClick);
    connect(m_read, &QPushButton::clicked, this, &TFrmMessage::S_ReadClick);
    connect(m_delSel, &QPushButton::clicked, this, &TFrmMessage::S_DelselClick);
    connect(m_delAll, &QPushButton::clicked, this, &TFrmMessage::S_DelallClick);
    connect(this, &QDialog::finished, m_link, &HeldLink::close);

    // The gauge follows the jobs of this dialog (nothing else runs while it is open).
    connect(&worker, &ops::OperationWorker::progressMaximum, m_progress,
            [this](int max) { m_progress->setRange(0, std::max(1, max)); });
    connect(&worker, &ops::OperationWorker::progressPosition, m_progress,
            [this](int pos) { m_progress->setValue(std::clamp(pos, 0, m_progress->maximum())); });
    connect(&worker, &ops::OperationWorker::progressAdvance, m_progress, [this](int by) {
        m_progress->setValue(std::min(m_progress->maximum(), m_progress->value() + by));
    });
}

void TFrmMessage::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show runs FormShow, so hiding and reshowing the dialog keeps the chosen kind,
    // the dates and the list.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmMessage::FormShow() {
    ApplyLangToForm(this);
    // Translation may replace the combo's item texts; the index is then reset to the private kind.
    applyLangItems(m_flag, QStringLiteral("FrmMessage"), QStringLiteral("E_Flag.Items.Text"));
    m_flag->setCurrentIndex(0);
    // setCurrentIndex(0) emits no change signal when the index is already 0, so the handler is
    // called directly to re-enable the number field.
    E_FlagChange(0);
    const QDate today = mirelo::clock().now().date();
    m_start->setDate(today);
    m_end->setDate(today);
}

void TFrmMessage::E_FlagChange(int index) {
    // Index 1 is the public kind, and its number is fixed at 0, which S_AddClick sends without an
    // employee check. Switching back only re-enables the field; the 0 stays until it is edited.
    if (index == 1) {
        m_userid->setText(QStringLiteral("0"));
        m_userid->setEnabled(false);
    } else {
        m_userid->setEnabled(true);
    }
}

void TFrmMessage::busy(QPushButton* button, bool on) {
    // Calls must come in pairs, because each "on" pushes an override cursor and each "off" pops
    // one.
    button->setEnabled(!on);
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFrmMessage::S_ReadClick() {
    busy(m_read, true);
    // The list is cleared at once and refilled only when the job's finish step runs.
    m_model->removeRows(0, m_model->rowCount());
    struct Result {
        bool indexRead = false;
        QVector<MessageRow> rows;
    };
    // Both lambdas hold a copy of the shared_ptr, so the result outlives this function and the
    // finish step reads what the job wrote.
    auto result = std::make_shared<Result>();
    m_link->post(
        [result](ops::OperationContext& ctx, ops::HeldTerminal& t) {
            QVector<commands::MessageEntry> entries;
            const qint64 serial = ctx.machine().Serial;
            // When the index read fails the job returns with no rows, and the finish step then
            // shows Msg103 over the empty list.
            result->indexRead = commands::ReadMessageIndex(ctx, t.caption(), serial, entries);
            if (!result->indexRead)
                return;
            // The maximum is the entry count and each entry advances by one, so the bar fills as
            // the texts are read.
            ctx.progressMaximum(static_cast<int>(entries.size()));
            ctx.progressPosition(0);
            for (const commands::MessageEntry& e : entries) {
                if (ctx.machine().LinkKind == link::LinkRs485)
                    ctx.rs485Pause();
                MessageRow row{e, {}, {}, {}};
                // A text that cannot be read stays empty; the row is listed all the same.
                if (commands::ReadMessageText(ctx, e.slot, serial, row.text) && e.userId != 0) {
                    if (const auto who = personnel::employeeNameAndDept(
                            ctx.database(), QString::number(e.userId))) {
                        row.name = who->name;
                        row.dept = who->deptName;
                    }
                }
                result->rows << row;
                ctx.progressAdvance(1);
            }
        },
        [this, result](const QString&) {
            for (const MessageRow& r : result->rows) {
                QList<QStandardItem*> items;
                auto* slot = new QStandardItem;
                // The slot is stored as a number rather than text, so the sort below is numeric (2
                // before 10) and the delete can read it back with toInt. The department rides on
                // the same item under Qt::UserRole.
                slot->setData(r.entry.slot, Qt::DisplayRole);
                slot->setData(r.dept, Qt::UserRole);
                items << slot << new QStandardItem(commands::messageKindText(r.entry.userId))
                      << new QStandardItem(QString::number(r.entry.userId))
                      << new QStandardItem(r.name) << new QStandardItem(r.entry.startDate)
                      << new QStandardItem(r.entry.endDate) << new QStandardItem(r.text);
                m_model->appendRow(items);
            }
            m_model->sort(ColSlot);
            // The busy state ends before the possible Msg103 prompt.
            busy(m_read, false);
            if (!result->indexRead)
                m_prompter.information(store::text(texts::Msg103));
        });
}

void TFrmMessage::S_AddClick() {
    const QString userid = m_userid->text();
    // An empty number and an empty text both give Msg142; focus goes to whichever field is
    // missing.
    if (userid.isEmpty()) {
        m_prompter.information(store::text(texts::Msg142));
        m_userid->setFocus();
        return;
    }
    if (m_text->text().isEmpty()) {
        m_prompter.information(store::text(texts::Msg142));
        m_text->setFocus();
        return;
    }
    busy(m_add, true);
    // The message is encoded from the field values at click time, so later edits do not reach the
    // job.
    const QByteArray message = commands::encodeMessage(userid.toULongLong(), m_start->date(),
                                                       m_end->date(), m_text->text());
    enum class Outcome { NotOnFile, Added, Failed };
    // Starts as Failed, so a job that ends without setting it reports failure.
    auto outcome = std::make_shared<Outcome>(Outcome::Failed);
    m_link->post(
        [outcome, userid, message](ops::OperationContext& ctx, ops::HeldTerminal& t) {
            // The check is skipped for "0", the public number; any other number must exist in the
            // database before the terminal is contacted.
            if (userid != QLatin1String("0") && !personnel::useridExists(ctx.database(), userid)) {
                *outcome = Outcome::NotOnFile;
                return;
            }
            *outcome = commands::AddMessage(ctx, t.caption(), ctx.machine().Serial, message)
                           ? Outcome::Added
                           : Outcome::Failed;
        },
        [this, outcome](const QString&) {
            busy(m_add, false);
            switch (*outcome) {
            case Outcome::NotOnFile:
                m_prompter.information(store::text(texts::Msg115));
                m_userid->setFocus();
                return;
            case Outcome::Added:
                m_prompter.information(store::text(texts::Msg141));
                return;
            case Outcome::Failed:
                m_prompter.information(store::text(texts::Msg140));
                return;
            }
        });
}

void TFrmMessage::S_DelselClick() {
    // selectedRows(ColSlot) gives one index per fully selected row, taken in the slot column, so
    // data() is the slot number.
    const QModelIndexList selected = m_grid->selectionModel()->selectedRows(ColSlot);
    if (selected.isEmpty())
        return;
    if (!m_prompter.confirm(store::text(texts::Msg145), ops::DefaultButton::Ok))
        return;
    QVector<int> chosen;
    for (const QModelIndex& i : selected)
        chosen << i.data().toInt();
    // The bar is sized here because this job reports only advances, one per slot; a minimum of 1
    // keeps the range non-empty.
    m_progress->setRange(0, std::max<int>(1, static_cast<int>(chosen.size())));
    m_progress->setValue(0);
    busy(m_delSel, true);
    auto ok = std::make_shared<bool>(false);
    m_link->post(
        [ok, chosen](ops::OperationContext& ctx, ops::HeldTerminal&) {
            for (const int slot : chosen) {
                if (ctx.machine().LinkKind == link::LinkRs485)
                    ctx.rs485Pause();
                // The first refusal ends it; what was deleted before stays deleted.
                if (!commands::DeleteMessages(ctx, static_cast<std::uint8_t>(slot),
                                              ctx.machine().Serial))
                    return;
                ctx.progressAdvance(1);
            }
            *ok = true;
        },
        [this, ok, chosen](const QString&) {
            // On failure the list is left as it was and Msg146 is shown.
            if (!*ok) {
                busy(m_delSel, false);
                m_prompter.information(store::text(texts::Msg146));
                return;
            }
            // Rows are removed from the bottom up so the rows still to be checked keep their
            // indices. Example: with slots 3 and 5 chosen in rows 1 and 4, row 4 goes first, then
            // row 1.
            for (int r = m_model->rowCount() - 1; r >= 0; --r)
                if (chosen.contains(m_model->item(r, ColSlot)->data(Qt::DisplayRole).toInt()))
                    m_model->removeRow(r);
            busy(m_delSel, false);
            m_prompter.information(store::text(texts::Msg147));
        });
}

void TFrmMessage::S_DelallClick() {
    if (!m_prompter.confirm(store::text(texts::Msg148), ops::DefaultButton::Ok))
        return;
    busy(m_delAll, true);
    auto ok = std::make_shared<bool>(false);
    m_link->post(
        [ok](ops::OperationContext& ctx, ops::HeldTerminal&) {
            *ok = commands::DeleteMessages(ctx, commands::kAllMessages, ctx.machine().Serial);
        },
        [this, ok](const QString&) {
            // The list is emptied on both outcomes; only the message tells success (Msg147) from
            // failure (Msg146).
            m_model->removeRows(0, m_model->rowCount());
            busy(m_delAll, false);
            m_prompter.information(store::text(*ok ? texts::Msg147 : texts::Msg146));
        });
}

} // namespace mirelo::ui
