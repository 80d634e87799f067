/*
 * Two modal dialogs for employee rights. TFrmSetPower shows a RightsTree in a checkable tree view:
 * check-mark clicks and the space key toggle nodes in the RightsTree, after which the view's check
 * states are synced from it. Its OK posts a job that saves the ticked numbers for every target
 * employee and accepts only on success. TFrmCopyPower takes a source employee number, checks it
 * exists, can show that employee's rights in a view-only TFrmSetPower, and on confirmation posts a
 * copy job with a progress bar. Both lock their controls while their job is pending and refuse
 * reject until it ends.
 */
#include "ui/personnel_rights_dialogs.h"

#include "ops/operation_worker.h"
#include "ops/prompter.h"
#include "personnel/employee.h"
#include "store/data_module.h"
#include "store/texts.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"
#include "ui/personnel_views.h"
#include "ui/window_job.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

namespace mirelo::ui {

namespace {

void reportDbError(ops::Prompter& p, const QString& error) {
    // An empty error is ignored, so callers can pass whatever they got.
    if (!error.isEmpty())
        p.information(error);
}

} // namespace

// ---- TFrmSetPower ----

TFrmSetPower::TFrmSetPower(store::DataModule& dm, ops::Prompter& prompter,
                           ops::OperationWorker& worker, QStringList targets, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_prompter(prompter), m_worker(worker),
      m_targets(std::move(targets)) {
    initDialog(this, QStringLiteral("TFrmSetPower"), QStringLiteral("设置权限"));

    m_model = new QStandardItemModel(this);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxTreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setModel(m_model);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMinimumSize(300, 360);
    m_delegate = new CheckClickDelegate(m_tree);
    // The clicked node becomes current first, so the space key afterwards toggles the same node.
    m_delegate->onCheckClicked = [this](const QModelIndex& idx) {
        m_tree->setCurrentIndex(idx);
        toggle(idx.data(RightsNodeRole).toInt());
    };
    m_tree->setItemDelegate(m_delegate);
    m_tree->installEventFilter(this);

    const OkCancelRow row = makeOkCancelRow(this);
    m_ok = row.ok;
    m_cancel = row.cancel;
    connect(m_ok, &QPushButton::clicked, this, &TFrmSetPower::S_OKClick);
    connect(m_cancel, &QPushButton::clicked, this, &TFrmSetPower::S_ExitClick);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_tree, 1);
    column->addLayout(row.layout);

    // The group nodes take their texts from the language file.
    m_rights = personnel::RightsTree(personnel::rightsGroupTexts());
    // Until FillRightsTree runs, the view shows only the group nodes.
    fillRightsModel(m_model, m_rights);
}

void TFrmSetPower::FillRightsTree(const QString& userid) {
    QString err;
    // Rebuilt from the database for userid; the tree is shown before any error from reading it.
    m_rights = personnel::FillRightsTree(m_dm.db(), personnel::rightsGroupTexts(), userid, &err);
    fillRightsModel(m_model, m_rights);
    m_tree->expandAll();
    reportDbError(m_prompter, err);
}

void TFrmSetPower::setViewOnly(bool on) {
    // S_OKClick checks this enabled state, so a view-only dialog never saves.
    m_ok->setEnabled(!on);
}

void TFrmSetPower::toggle(int node) {
    // The view's check states are derived: the RightsTree is toggled, then every state is copied
    // back into the model.
    personnel::ToggleRightsNode(m_rights, node);
    syncRightsStates(m_model, m_rights);
}

bool TFrmSetPower::eventFilter(QObject* o, QEvent* e) {
    if (o == m_tree && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        const QModelIndex idx = m_tree->currentIndex();
        if (idx.isValid())
            toggle(idx.data(RightsNodeRole).toInt());
        // The key is consumed even with no current node, so the view's own space handling never
        // runs.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFrmSetPower::showEvent(QShowEvent* e) {
    // Language texts are applied each time the dialog shows, and the tree expanded again after any
    // refill.
    ApplyLangToForm(this);
    m_tree->expandAll();
    QDialog::showEvent(e);
}

void TFrmSetPower::S_OKClick() {
    // Ignored in view-only mode and while a save is pending.
    if (!m_ok->isEnabled() || saving())
        return;
    // The worker saves a snapshot of the employees and the ticked terminals on its own
    // connection, all of them or none.
    struct Outcome {
        bool ok = false;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    // Copied so the job does not read the dialog's members from the worker thread.
    const QStringList targets = m_targets;
    const QStringList numbers = m_rights.tickedClientNumbers();
    m_lock.lock({m_tree, m_ok, m_cancel});
    m_jobId = postJob(
        m_worker, this,
        [targets, numbers, outcome](ops::OperationContext& ctx) {
            JobProgress progress(ctx, int(targets.size()));
            outcome->ok = personnel::saveRights(ctx.database(), targets, numbers, &outcome->error,
                                                [&progress] { progress.step(); });
        },
        [this, outcome](const QString& failure) {
            m_jobId = 0;
            m_lock.unlock();
            // A worker failure takes precedence over the save's own error; the rights query is
            // reread and the dialog stays open.
            if (!outcome->ok || !failure.isEmpty()) {
                m_dm.requeryMachine();
                reportDbError(m_prompter, failure.isEmpty() ? outcome->error : failure);
                return;
            }
            // The window reads the rights again as it reloads the grid.
            accept();
        });
}

void TFrmSetPower::S_ExitClick() {
    reject();
}

void TFrmSetPower::reject() {
    // Escape, Cancel and closing all come here; while saving the dialog stays open until the job's
    // callback has run.
    if (!saving())
        QDialog::reject();
}

// ---- TFrmCopyPower ----

TFrmCopyPower::TFrmCopyPower(store::DataModule& dm, ops::Prompter& prompter,
                             ops::OperationWorker& worker, QStringList targets, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_prompter(prompter), m_worker(worker),
      m_targets(std::move(targets)) {
    initDialog(this, QStringLiteral("TFrmCopyPower"), QStringLiteral("复制功能权限"));

    auto* label = new QLabel(QStringLiteral("被复制人员的编号："), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_uid = new QLineEdit(this);
    m_uid->setObjectName(QStringLiteral("E_UID"));
    // Digits only, at most 10 characters.
    m_uid->setMaxLength(10);
    m_uid->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_uid));
    m_view = new QToolButton(this);
    m_view->setObjectName(QStringLiteral("SpeedButton1"));
    m_view->setText(QStringLiteral("..."));
    m_view->setToolTip(QStringLiteral("查看权限"));
    connect(m_view, &QToolButton::clicked, this, &TFrmCopyPower::viewSourceRights);
    auto* source = new QHBoxLayout;
    source->addWidget(label);
    source->addWidget(m_uid, 1);
    source->addWidget(m_view);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("PB_"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    // The worker is shared, so positions are applied only after this dialog's job has started, and
    // clamped to the bar's range.
    connect(&m_worker, &ops::OperationWorker::progressPosition, m_progress, [this](int pos) {
        if (m_jobStarted)
            m_progress->setValue(qBound(0, pos, m_progress->maximum()));
    });

    const OkCancelRow row = makeOkCancelRow(this);
    m_ok = row.ok;
    m_cancel = row.cancel;
    connect(m_ok, &QPushButton::clicked, this, &TFrmCopyPower::S_OKClick);
    connect(m_cancel, &QPushButton::clicked, this, &TFrmCopyPower::S_ExitClick);

    auto* column = new QVBoxLayout(this);
    column->addLayout(source);
    column->addWidget(m_progress);
    column->addLayout(row.layout);
    setMinimumWidth(340);
}

void TFrmCopyPower::showEvent(QShowEvent* e) {
    ApplyLangToForm(this);
    QDialog::showEvent(e);
}

bool TFrmCopyPower::sourceOnFile() {
    QString err;
    const bool found = personnel::useridExists(m_dm.db(), m_uid->text(), &err);
    if (!found)
        m_prompter.information(err.isEmpty() ? store::text(texts::Msg115) : err);
    return found;
}

void TFrmCopyPower::viewSourceRights() {
    if (m_uid->text().isEmpty() || !sourceOnFile())
        return;
    // No targets and view-only: the dialog only displays the source's rights.
    TFrmSetPower view(m_dm, m_prompter, m_worker, {}, this);
    view.FillRightsTree(m_uid->text());
    view.setViewOnly(true);
    view.exec();
}

void TFrmCopyPower::S_OKClick() {
    if (m_uid->text().isEmpty() || copying() || !sourceOnFile())
        return;
    if (!m_prompter.confirm(store::text(texts::Msg113), ops::DefaultButton::Ok))
        return;
    // The maximum is at least 1, because a 0..0 range turns the bar into a busy indicator.
    m_progress->setRange(0, qMax(1, int(m_targets.size())));
    m_progress->setValue(0);
    m_lock.lock({m_uid, m_view, m_ok, m_cancel});
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The worker copies onto a snapshot of the targets on its own connection, all of them or
    // none.
    auto result = std::make_shared<personnel::CopyPowerResult>();
    // Read once here so a later edit of the field cannot change the job's source.
    const QString source = m_uid->text();
    const QStringList targets = m_targets;
    m_jobId = postJob(
        m_worker, this,
        [source, targets, result](ops::OperationContext& ctx) {
            JobProgress progress(ctx, int(targets.size()));
            *result = personnel::copyPower(ctx.database(), source, targets,
                                           [&progress] { progress.step(); });
        },
        [this, result](const QString& failure) {
            m_jobId = 0;
            m_jobStarted = false;
            m_lock.unlock();
            QApplication::restoreOverrideCursor();
            personnel::CopyPowerResult r = *result;
            // The copy's own error wins; a worker failure fills it only when there was none.
            if (r.error.isEmpty())
                r.error = failure;
            // The source deleted since it was looked up: nothing was copied.
            if (r.error.isEmpty() && !r.sourceFound)
                r.error = store::text(texts::Msg115);
            // The grid follows even when nobody was changed.
            m_copied = r.sourceFound;
            if (!r.error.isEmpty()) {
                // After any error both queries are reread so the data module matches the database.
                m_dm.requeryUser();
                m_dm.requeryMachine();
                reportDbError(m_prompter, r.error);
                return;
            }
            // The window reads the employees and their rights again as it reloads the grid.
            m_prompter.information(store::text(texts::Msg114));
            // Success is reported first, then the dialog closes with Accepted.
            accept();
        },
        [this] { m_jobStarted = true; });
}

void TFrmCopyPower::S_ExitClick() {
    reject();
}

void TFrmCopyPower::reject() {
    // While copying, closing is refused so the job's callback still finds the dialog open.
    if (!copying())
        QDialog::reject();
}

} // namespace mirelo::ui
