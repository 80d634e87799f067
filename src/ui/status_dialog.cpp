/*
 * Shows the data module's status query in an editable grid, sends its descriptions to the ticked
 * terminals as a batch, and can read them back on the worker. The first show runs FormShow, which
 * opens the query, names and captions the three known fields, hides every other column and fits
 * the editors. S_SetClick hands the encoded descriptions to the window's BatchController. Its
 * batchFinished signal ends the dialog through batchEnded and accept. Every close goes through
 * done, which runs FormClose once: it submits the pending edits, detaches and closes the query,
 * then posts a status cache reload on the worker and emits statusCacheReloaded when that has run.
 */
#include "ui/status_dialog.h"

#include "commands/status_list_commands.h"
#include "ops/batch_runner.h"
#include "ops/operation_worker.h"
#include "ops/terminal_list.h"
#include "ops/terminal_settings.h"
#include "store/data_module.h"
#include "store/status_cache.h"
#include "store/texts.h"
#include "ui/batch_controller.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"
#include "ui/main_window.h"
#include "ui/window_job.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace mirelo::ui {

namespace {

// The status number is the key: shown, never edited.
class ReadOnlyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning no editor leaves the column's cells shown but impossible to edit.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        return nullptr;
    }
};

// The columns' sizes in the table: a longer code or description is not typed in at all.
class LengthDelegate : public QStyledItemDelegate {
public:
    // maxLength caps how many characters the line edit accepts; FormShow uses 2 for the code and
    // 50 for the description.
    LengthDelegate(int maxLength, QObject* parent)
        : QStyledItemDelegate(parent), m_maxLength(maxLength) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* e = new QLineEdit(parent);
        e->setMaxLength(m_maxLength);
        e->setFrame(false);
        return e;
    }

private:
    int m_maxLength;
};

// kColumns, kFields and kCaptions are parallel by index: entry i gives the column's object name,
// the model field it binds to and its header caption.
const char* const kColumns[] = {"cxGrid1DBTableView1Column1", "cxGrid1DBTableView1Column2",
                                "cxGrid1DBTableView1Column3"};
const char* const kFields[] = {"Statusid", "StatusChar", "StatusText"};
const char* const kCaptions[] = {"状态值", "表示字符", "状态描述说明"};

} // namespace

TFrmStatus::TFrmStatus(TFrmMain& window, QWidget* parent) : QDialog(parent), m_window(window) {
    initDialog(this, QStringLiteral("TFrmStatus"), QStringLiteral("状态设置"));
    setModal(true);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setSortingEnabled(false);
    // All sixteen statuses at once, without scrolling.
    const int rowHeight = m_grid->fontMetrics().height() + 6;
    m_grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Seventeen row heights, one more than the sixteen statuses, plus 8 pixels: a font height of
    // 14 gives rowHeight 20 and a minimum height of 20 * 17 + 8 = 348.
    m_grid->setMinimumSize(420, rowHeight * 17 + 8);

    m_set = new QPushButton(QStringLiteral("更新到选择的终端"), this);
    m_set->setObjectName(QStringLiteral("S_Set"));
    m_get = new QPushButton(QStringLiteral("从选择的终端获取"), this);
    m_get->setObjectName(QStringLiteral("S_Get"));
    // S_Get stays hidden, but its slot is still connected, so S_GetClick works when called
    // directly.
    m_get->setVisible(false);
    connect(m_set, &QPushButton::clicked, this, &TFrmStatus::S_SetClick);
    connect(m_get, &QPushButton::clicked, this, &TFrmStatus::S_GetClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_get);
    buttons->addWidget(m_set);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_grid);
    column->addLayout(buttons);

    // With this dialog as the context, the connection goes away when the dialog is destroyed;
    // finishes of other operations, or of a SetStatus batch this dialog did not start, are
    // ignored.
    connect(&window.batchController(), &BatchController::batchFinished, this,
            [this](ops::OperationId id) {
                if (id == ops::OperationId::SetStatus && m_batchStarted)
                    batchEnded();
            });
}

// Qt calls showEvent on every show; m_shown limits FormShow to the first one, so the query is
// opened and the delegates are installed only once.
void TFrmStatus::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrmStatus::FormShow() {
    store::DataModule& dm = m_window.dataModule();
    // QryStatus: every row by number; edits are written as each field is left.
    if (!dm.openQryStatus() && !dm.lastError().isEmpty())
        m_window.prompter().information(dm.lastError());
    // The model is attached even when opening failed; the block below is skipped only if there is
    // no model at all.
    QSqlTableModel* model = dm.QryStatus();
    m_grid->setModel(model);
    if (model) {
        // Every entry starts empty and only the known fields that exist get a name, so an empty
        // entry marks a column to hide.
        QStringList names(model->columnCount());
        for (int i = 0; i < 3; ++i) {
            const int col = model->fieldIndex(QString::fromLatin1(kFields[i]));
            // A field the table lacks is skipped, which leaves its column without a name, and so
            // hidden.
            if (col < 0)
                continue;
            names[col] = QString::fromLatin1(kColumns[i]);
            model->setHeaderData(col, Qt::Horizontal, QString::fromUtf8(kCaptions[i]));
        }
        for (int col = 0; col < model->columnCount(); ++col)
            m_grid->setColumnHidden(col, names[col].isEmpty());
        // The names are stored on the grid before ApplyLangToForm runs at the end of FormShow.
        m_grid->setProperty("langColumns", names);
        const int key = model->fieldIndex(QStringLiteral("Statusid"));
        // The delegates are parented to the grid, so they are deleted with it; each one is set
        // only if its field exists.
        if (key >= 0)
            m_grid->setItemDelegateForColumn(key, new ReadOnlyDelegate(m_grid));
        const int code = model->fieldIndex(QStringLiteral("StatusChar"));
        if (code >= 0)
            m_grid->setItemDelegateForColumn(code, new LengthDelegate(2, m_grid));
        const int text = model->fieldIndex(QStringLiteral("StatusText"));
        if (text >= 0)
            m_grid->setItemDelegateForColumn(text, new LengthDelegate(50, m_grid));
    }
    ApplyLangToForm(this);
}

// Each slot starts as its own number in text, for example slot 5 holds "5", so a status the table
// lacks is sent as its number. Rows whose id falls outside 0 to 15 are ignored, and when two rows
// share an id the later row's text wins.
std::array<QString, 16> TFrmStatus::descriptions() const {
    std::array<QString, 16> texts;
    for (int n = 0; n < 16; ++n)
        texts[n] = QString::number(n);
    const auto* model = qobject_cast<const QSqlTableModel*>(m_grid->model());
    // Without a model, for example after FormClose has detached it, only the numbers are returned.
    if (!model)
        return texts;
    const int idCol = model->fieldIndex(QStringLiteral("Statusid"));
    const int textCol = model->fieldIndex(QStringLiteral("StatusText"));
    for (int row = 0; row < model->rowCount(); ++row) {
        const int n = model->index(row, idCol).data().toInt();
        if (n >= 0 && n < 16)
            texts[n] = model->index(row, textCol).data().toString();
    }
    return texts;
}

void TFrmStatus::S_SetClick() {
    // The button stays disabled until the batch ends; when startBatch refuses, batchEnded runs at
    // once, which re-enables it and closes the dialog.
    m_set->setEnabled(false);
    m_batchStarted = m_window.batchController().startBatch(
        ops::OperationId::SetStatus,
        ops::setStatusRoutine(commands::encodeStatusList(descriptions())));
    if (!m_batchStarted)
        batchEnded();
}

void TFrmStatus::batchEnded() {
    // Clearing the flag first makes any later batchFinished signal ignored; accept reaches
    // FormClose through done.
    m_batchStarted = false;
    m_set->setEnabled(true);
    accept();
}

void TFrmStatus::S_GetClick() {
    // The snapshot is copied into the worker job, so changes to the list during the read do not
    // reach it.
    const QVector<ops::TerminalItem> snapshot = m_window.terminalList().items();
    if (ops::firstTicked(snapshot) < 0) {
        m_window.prompter().information(store::text(texts::Msg40));
        // statusListRead is emitted on this early return too, so listeners get the end signal in
        // every case.
        emit statusListRead();
        return;
    }
    m_get->setEnabled(false);
    m_set->setEnabled(false);
    // The result is shared between the worker lambda and the completion lambda, and the shared
    // pointer keeps it alive for both.
    auto result = std::make_shared<ops::StatusRead>();
    postJob(
        m_window.worker(), this,
        [snapshot, result](ops::OperationContext& ctx) {
            *result = ops::readStatusList(ctx, snapshot);
        },
        [this, result](const QString& failure) {
            // Both buttons come back on any outcome. A non-empty failure is shown; on success the
            // model is reselected to show the texts read, and storeError, when set, replaces the
            // success text. When the read was not ok and there is no failure, no message is shown.
            m_get->setEnabled(true);
            m_set->setEnabled(true);
            if (!failure.isEmpty()) {
                m_window.prompter().information(failure);
            } else if (result->ok) {
                if (QSqlTableModel* model = m_window.dataModule().QryStatus())
                    model->select();
                m_window.prompter().information(
                    result->storeError.isEmpty() ? store::text(texts::Msg167) : result->storeError);
            }
            emit statusListRead();
        });
}

void TFrmStatus::done(int r) {
    // done is the one path for accept, reject and closing, and FormClose runs before
    // QDialog::done, so the edits are written while the dialog is still up.
    FormClose();
    QDialog::done(r);
}

void TFrmStatus::FormClose() {
    // done can run more than once, but the submit, query close and reload happen only once.
    if (m_closed)
        return;
    m_closed = true;
    // A description still being typed is written before the query closes.
    m_grid->setFocus();
    if (QSqlTableModel* model = m_window.dataModule().QryStatus())
        model->submitAll();
    // The grid lets go of the model before the data module closes the query behind it.
    m_grid->setModel(nullptr);
    m_window.dataModule().closeQryStatus();
    // The cache follows the edits from now on: reloaded on the worker, behind any download
    // already queued there.
    QPointer<TFrmStatus> self(this);
    // The completion is tied to the main window, not to this dialog, so it still runs after the
    // dialog is gone; the QPointer is then null and no signal is emitted.
    postJob(
        m_window.worker(), &m_window,
        [](ops::OperationContext& ctx) { store::EnsureStatusRows(ctx.database()); },
        [self](const QString&) {
            if (self)
                emit self->statusCacheReloaded();
        });
}

} // namespace mirelo::ui
