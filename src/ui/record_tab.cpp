/*
 * Runs the records tab: querying a day range into the paged grid, counting the punches the grid
 * does not show, and exporting the queried range on the operation worker. Search opens the model
 * and posts a count job; export checks the options, asks for a file, locks the window and posts an
 * export job that reports into a shared ExportState, which a 100 ms timer reads into the progress
 * bar. Both jobs come back through the worker's signals to onJobFinished, which tells them apart
 * by job id, and updateExportEnabled recomputes the export button after every model or worker
 * change.
 */
#include "ui/record_tab.h"

#include "ops/operation_context.h"
#include "ops/operation_worker.h"
#include "ops/prompter.h"
#include "records/export_texts.h"
#include "records/sql_record_source.h"
#include "records/xlsx_export_writer.h"
#include "store/data_module.h"
#include "store/language.h"
#include "ui/record_grid_model.h"
#include "ui/ribbon.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace mirelo::ui {

namespace {

// A ribbon field and the caption beside it are enabled together.
void enableField(QWidget* field, bool on) {
    // Fields without a ribbonCaptionLabel property only change themselves.
    field->setEnabled(on);
    if (auto* label =
            qobject_cast<QLabel*>(field->property("ribbonCaptionLabel").value<QObject*>()))
        label->setEnabled(on);
}

QString defaultSaveFile(QWidget* parent, const QString& filter) {
    // The overwrite question is ours, asked for the name after the extension rule.
    return QFileDialog::getSaveFileName(parent, QString(), QDir::currentPath(), filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

// The progress bar takes int: counts above its maximum saturate and negatives become 0.
int clampToInt(qint64 v) {
    return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

} // namespace

// statusText is not required; every use of it checks for null.
bool RecordTab::Widgets::complete() const {
    return fromDate && toDate && searchButton && format && fields && dateTimePattern &&
           userIdWidth && separator && separatorCount && exportButton && grid && progress && stop &&
           starters.ribbon;
}

RecordTab::RecordTab(const Widgets& w, store::DataModule& dm, ops::OperationWorker& worker,
                     ops::Prompter& prompter, QObject* parent)
    : QObject(parent), m_w(w), m_dm(dm), m_worker(worker), m_prompter(prompter),
      m_chooser(defaultSaveFile) {
    // Every other widget is used without a null check, so all must be set.
    Q_ASSERT(m_w.complete());

    // The grid (QryRecord): read-only, several rows selectable, sorted by the first column (by
    // the database), read a page at a time.
    m_model = new RecordGridModel(this);
    QTableView* grid = m_w.grid;
    grid->setModel(m_model);
    grid->setProperty("langColumns", RecordGridModel::columnObjectNames());
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setItemDelegateForColumn(RecordGridModel::ColAttFlagText,
                                   new VerificationKindDelegate(grid));
    grid->setColumnHidden(RecordGridModel::ColAttFlag, true);
    grid->horizontalHeader()->setSortIndicator(RecordGridModel::ColUserid, Qt::AscendingOrder);
    grid->setSortingEnabled(true);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setVisible(false);
    // One width per grid column in Column order; the last column also stretches.
    static constexpr int widths[RecordGridModel::ColumnCount] = {80,  90,  140, 50, 90, 60, 110,
                                                                 110, 110, 80,  60, 80, 100};
    for (int c = 0; c < RecordGridModel::ColumnCount; ++c)
        grid->setColumnWidth(c, widths[c]);
    // A caption from the language file may be wider than the column made for the built-in one.
    connect(m_model, &QAbstractItemModel::headerDataChanged, grid,
            [grid](Qt::Orientation o, int first, int last) {
                if (o != Qt::Horizontal)
                    return;
                QHeaderView* h = grid->horizontalHeader();
                for (int c = first; c <= last; ++c) {
                    const QString caption = grid->model()->headerData(c, o).toString();
                    // 16 pixels of margin past the caption's text; sections only ever grow here.
                    const int need = h->fontMetrics().horizontalAdvance(caption) + 16;
                    if (h->sectionSize(c) < need)
                        h->resizeSection(c, need);
                }
            });

    // E_ULength and E_SLength take digits only (and their deletion).
    for (QLineEdit* e : {m_w.userIdWidth, m_w.separatorCount})
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));

    connect(m_w.searchButton, &QAbstractButton::clicked, this, &RecordTab::S_SearchClick);
    connect(m_w.exportButton, &QAbstractButton::clicked, this, &RecordTab::S_ExportClick);
    connect(m_w.format, &QComboBox::currentIndexChanged, this, &RecordTab::E_FormatChange);
    connect(m_model, &QAbstractItemModel::modelReset, this, &RecordTab::updateExportEnabled);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &RecordTab::updateExportEnabled);
    connect(m_model, &RecordGridModel::readFailed, this,
            [this](const QString& error) { m_prompter.information(error); });
    // The query stays open only while its tab is in front.
    if (Ribbon* ribbon = m_w.starters.ribbon) {
        // Walks up from the search button to the ribbon page that holds it; when none is found,
        // tab is -1 and every tab change closes the query.
        QWidget* page = m_w.searchButton;
        while (page && ribbon->indexOfTab(page) < 0)
            page = page->parentWidget();
        const int tab = page ? ribbon->indexOfTab(page) : -1;
        connect(ribbon, &Ribbon::tabChanged, this, [this, tab](int index) {
            if (index != tab)
                m_model->close();
        });
    }
    // Slots of one signal run in connection order, so onJobFinished clears the finished job before
    // the second jobFinished slot recomputes the button.
    connect(&m_worker, &ops::OperationWorker::jobFinished, this, &RecordTab::onJobFinished);
    connect(&m_worker, &ops::OperationWorker::jobStarted, this, &RecordTab::updateExportEnabled);
    connect(&m_worker, &ops::OperationWorker::jobFinished, this, &RecordTab::updateExportEnabled);
    connect(&m_worker, &ops::OperationWorker::jobFailed, this, &RecordTab::onJobFailed);

    m_progressTimer = new QTimer(this);
    // Polls the export's shared counters while the job runs; stopped in onJobFinished.
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &RecordTab::updateProgress);

    // Sets the separator fields and the button for the starting format and the still-closed model.
    E_FormatChange();
    updateExportEnabled();
}

RecordTab::~RecordTab() = default;

records::ExportOptions RecordTab::exportOptions() const {
    records::ExportOptions o;
    // Only the known field bits are kept.
    o.fields = m_w.fields->checkedBits() & records::kAllExportFields;
    const int format = m_w.format->currentIndex();
    // An index outside the formats, such as -1 for an empty list, falls back to text.
    o.format = format >= 0 && format <= int(records::ExportFormat::Xlsx)
                   ? records::ExportFormat(format)
                   : records::ExportFormat::Text;
    o.dateTimePattern = m_w.dateTimePattern->currentText();
    o.userIdWidth = m_w.userIdWidth->text();
    o.separator = m_w.separator->currentText();
    o.separatorCount = m_w.separatorCount->text();
    QStringList headers;
    for (int i = 0; i < records::kExportFieldCount; ++i)
        headers << (i < m_w.fields->count() ? m_w.fields->itemText(i)
                                            : records::defaultExportFieldTexts().at(i));
    o.headers = headers;
    return o;
}

// CSV and workbooks have their own separator; only text files use E_Space and E_SLength.
void RecordTab::E_FormatChange() {
    const bool text = m_w.format->currentIndex() <= int(records::ExportFormat::Text);
    enableField(m_w.separator, text);
    enableField(m_w.separatorCount, text);
}

void RecordTab::S_SearchClick() {
    const records::RecordRange range =
        records::recordRange(m_w.fromDate->date(), m_w.toDate->date());
    // The hidden count is posted even when the query failed.
    if (!m_model->open(m_dm.db(), range))
        m_prompter.information(m_model->lastError());
    updateExportEnabled();
    countHidden(range);
}

void RecordTab::countHidden(const records::RecordRange& range) {
    if (!m_w.statusText)
        return;
    m_w.statusText->clear();
    // A fresh count for each search; an earlier count still queued keeps its own object through
    // the capture, and its finish is ignored because m_hiddenJobId no longer matches.
    auto count = std::make_shared<HiddenCount>();
    m_hidden = count;
    m_hiddenJobId = m_worker.post([count, range](ops::OperationContext& ctx) {
        QString error;
        const std::optional<records::HiddenRecords> hidden =
            records::countHiddenRecords(ctx.database(), range, &error);
        count->text = hidden ? records::hiddenRecordsText(*hidden) : error;
        // done only feeds updateExportEnabled; the text is read in onJobFinished.
        count->done.store(true);
    });
}

// Only with records to write, and not while the worker runs anything: a job that ends lowers
// the running flag that the export, queued behind it, would then read as a stop. The tab's own
// count of the punches not shown leaves the flag alone, so an export may wait behind it.
void RecordTab::updateExportEnabled() {
    const bool counting = m_hidden && !m_hidden->done.load();
    // Example: a running count and one pending job give othersBusy false, so an export may queue
    // behind the count; any further job disables the button.
    const bool othersBusy = m_worker.pendingJobs() > (counting ? 1 : 0);
    m_w.exportButton->setEnabled(!exporting() && !othersBusy && m_model->isOpen() &&
                                 m_model->rowCount() > 0);
}

void RecordTab::S_ExportClick() {
    if (exporting() || !m_model->isOpen())
        return;
    const records::ExportOptions options = exportOptions();
    if (options.fields == 0) {
        m_prompter.information(records::noExportFieldText());
        // With no field chosen, focus returns to the field list and nothing is asked.
        m_w.fields->setFocus();
        return;
    }
    const QString chosen = m_chooser(m_w.grid->window(), records::saveDialogFilter(options.format));
    if (chosen.isEmpty())
        return;
    // The existence check and question use the name after the extension rule, which is why the
    // dialog's own overwrite prompt is off.
    const QString path = records::extensionRule(chosen, options.format);
    if (QFileInfo::exists(path) &&
        !m_prompter.confirm(records::fileExistQuestion(path), ops::DefaultButton::Ok))
        return;
    if (options.format == records::ExportFormat::Xlsx && !records::XlsxExportWriter::available()) {
        m_prompter.information(records::noWorkbookWriterText());
        return;
    }

    // The export reads the queried range again on the worker's own connection, in the record
    // order of the query; the grid's order and selection play no part.
    const records::RecordRange range = m_model->range();
    const int codePage = store::LangCodePage();
    // The job holds its own reference to the state, so it stays valid even after m_state is
    // dropped.
    auto state = std::make_shared<ExportState>();
    m_state = state;
    m_exportPath = path;
    m_exportFormat = options.format;
    m_jobError.clear();

    // Empty until the records are counted (a zero range would show the busy animation).
    m_w.progress->setRange(0, 1);
    m_w.progress->setValue(0);
    // The window stays locked until onJobFinished unlocks it.
    setWindowEnabled(false);
    m_jobId = m_worker.post(
        [state, options, range, path, codePage](ops::OperationContext& ctx) {
            const QSqlDatabase db = ctx.database();
            QString countError;
            // A failed count stores 0 and its error is dropped; updateProgress leaves the bar
            // alone while maximum is still negative.
            state->maximum.store(qMax<qint64>(0, records::countRecords(db, range, &countError)));
            records::SqlRecordSource source(db, range, options);
            if (!source.isActive()) {
                // Nothing to write: the file that may exist is left alone.
                state->result.error = source.error();
                return;
            }
            records::CallbackExportProgress progress(
                [&state] { state->written.fetch_add(1, std::memory_order_relaxed); },
                [&ctx] { return ctx.running(); });
            state->result = records::exportRecords(source, options, path, progress, codePage);
        },
        {.raiseRunning = true});
    m_w.stop->setEnabled(true);
    updateExportEnabled();
    m_progressTimer->start();
}

void RecordTab::setWindowEnabled(bool on) {
    if (on)
        m_lock.unlock();
    else
        m_lock.lock(m_w.starters.widgets());
}

void RecordTab::updateProgress() {
    if (!m_state)
        return;
    const qint64 max = m_state->maximum.load();
    if (max < 0)
        return;
    const qint64 written = m_state->written.load(std::memory_order_relaxed);
    // At least 1 so an empty range shows an empty bar, not the busy animation: 0 records gives
    // range 0 to 1 at value 0.
    m_w.progress->setRange(0, std::max(1, clampToInt(max)));
    // Written is capped at the count: 1000 counted and 1003 written shows a full bar.
    m_w.progress->setValue(clampToInt(qMin(written, max)));
}

void RecordTab::onJobFailed(int id, const QString& what) {
    // Kept for onJobFinished, where it is used only when the export result has no error of its
    // own.
    if (id == m_jobId)
        m_jobError = what;
}

void RecordTab::onJobFinished(int id) {
    // Job id 0 means no job and matches neither branch.
    if (id != 0 && id == m_hiddenJobId) {
        m_hiddenJobId = 0;
        if (m_w.statusText && m_hidden)
            m_w.statusText->setText(m_hidden->text);
        m_hidden.reset();
        return;
    }
    if (id == 0 || id != m_jobId)
        return;
    m_progressTimer->stop();
    updateProgress();
    // Taking the state clears m_state, so later timer ticks do nothing until the next export.
    const std::shared_ptr<ExportState> state = std::move(m_state);
    records::ExportResult result = state->result;
    if (!m_jobError.isEmpty() && result.error.isEmpty())
        result.error = m_jobError;
    m_jobId = 0;

    // The worker has lowered this job's running flag; a job queued behind keeps the button.
    m_w.stop->setEnabled(m_worker.running());
    setWindowEnabled(true);
    updateExportEnabled();

    // The message shows native separators; exportEnded gets the path as chosen.
    const QString shown = QDir::toNativeSeparators(m_exportPath);
    if (result.ok())
        m_prompter.information(records::exportDoneText(shown));
    else
        m_prompter.information(result.error);
    emit exportEnded(result, m_exportPath);
}

} // namespace mirelo::ui
