/*
 * Builds the terminal parameter form, fills it on the first showing through a worker job, and
 * hands its fields to BatchController as a SetParams batch. The digits and list lambdas place each
 * control on the next grid row through one shared counter, so the order of their calls fixes the
 * order of the rows. The first showEvent runs FormShow, which enables the Wiegand and update
 * controls by device type, reloads the combo lists from the language texts and starts
 * LoadParamsDialog; that locks the panel and buttons until loadParams returns. S_OKClick starts
 * the batch, and the batchFinished signal for SetParams, or a refused start, enables OK again and
 * accepts the dialog.
 */
#include "ui/params_dialog.h"

#include "commands/param_commands.h"
#include "ops/batch_runner.h"
#include "ops/operation_worker.h"
#include "ops/terminal_list.h"
#include "ops/terminal_settings.h"
#include "store/app_dir.h"
#include "store/texts.h"
#include "ui/batch_controller.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"
#include "ui/main_window.h"
#include "ui/window_job.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <memory>

namespace mirelo::ui {

namespace {

// The language section that FormShow passes to applyLangItems for the combo lists.
const QString kSection = QStringLiteral("FrmSet");

// Builds a QStringList from UTF-8 literals, keeping their order, so an entry's position is its
// index.
QStringList items(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// The two-entry lists store index 0 for the first entry and 1 for the second; fields() and
// setFields exchange these indices.
QStringList offOn() {
    return items({"禁用", "启用"});
}

} // namespace

TFrmSet::TFrmSet(TFrmMain& window, QWidget* parent) : QDialog(parent), m_window(window) {
    initDialog(this, QStringLiteral("TFrmSet"), QStringLiteral("终端参数设置"));
    setModal(true);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(m_panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    // The lambdas capture this counter by reference; each digits or list call takes the current
    // row and moves it on by one.
    int row = 0;
    auto label = [&](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), m_panel);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // Every digits field shares one key filter: only '0' to '9' (and editing keys) get in.
    auto digits = [&](QLabel* l, const char* name, int maxLength, bool visible = true) {
        auto* e = new QLineEdit(m_panel);
        e->setObjectName(QString::fromLatin1(name));
        // The maximum length bounds the value, e.g. 3 digits allow at most 999; the validator's
        // pattern also accepts an empty text, so fields() can return empty strings.
        e->setMaxLength(maxLength);
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->setFixedWidth(80);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row++, 1, Qt::AlignLeft);
        // A hidden row keeps its control, so fields() and setFields still read and write it.
        l->setVisible(visible);
        e->setVisible(visible);
        return e;
    };
    auto list = [&](QLabel* l, const char* name, const QStringList& choices, bool visible = true) {
        auto* c = new QComboBox(m_panel);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(choices);
        c->setMinimumWidth(160);
        grid->addWidget(l, row, 0);
        grid->addWidget(c, row++, 1, Qt::AlignLeft);
        l->setVisible(visible);
        c->setVisible(visible);
        return c;
    };

    // Creation order is row order: the sleep time lands on row 0, the volume on row 1, and so on
    // down to the hidden rows at the end.
    m_sleep = digits(label("Label1", "休眠时间(0-250 分钟)："), "E_Sleep", 3);
    m_vol = digits(label("Label2", "音量(0-5)："), "E_vol", 1);
    m_dtFormat = list(label("Label3", "日期显示格式："), "E_DTFormat",
                      items({"yy-mm-dd", "mm/dd/yy", "dd/mm/yy"}));
    m_ttFormat =
        list(label("Label4", "时间显示格式："), "E_TTFormat", items({"24 小时制", "12 小时制"}));
    m_ver = list(label("Label5", "比对精度："), "E_ver", items({"普通", "良好", "精确"}));
    m_record = digits(label("Label6", "记录报警阈值(0-5000)："), "E_Record", 4);
    m_space = digits(label("Label7", "重复考勤的时间间隔(0-250 分钟)："), "E_Space", 3);
    m_updateLabel = label("Label16", "智能更新指纹模板：");
    // The update label is kept in a member so that FormShow can enable or disable it together with
    // its list.
    m_update = list(m_updateLabel, "E_Update", offOn());
    m_ring = list(label("Label15", "打铃功能(适用于RK-M)："), "E_Ring", offOn());
    m_wiegandLabel = label("Label12", "韦根模式：");
    m_wiegand =
        list(m_wiegandLabel, "E_Wiegand", items({"韦根26", "Tarvo 韦根", "固定韦根区号 韦根"}));
    m_wgheadLabel = label("Label13", "固定韦根区号(0-254)：");
    m_wghead = digits(m_wgheadLabel, "E_wghead", 3);
    m_locktime = digits(label("Label14", "锁控延时(0-15 秒)："), "E_Locktime", 3);
    // Hidden, but loaded, encoded, sent and saved all the same.
    m_pass = digits(label("Label8", "通讯密码(0-999999)："), "E_pass", 6, false);
    m_language =
        list(label("Label9", "语言："), "E_language",
             items({"中文简体", "中文繁体", "英语", "法语", "西班牙语", "葡萄牙语"}), false);
    m_workcode = list(label("Label10", "工种码提示(适用于RK-M)："), "E_Workcode", offOn(), false);
    m_realTime = list(label("Label11", "实时监控："), "E_RealTime", offOn(), false);

    // Every change of the Wiegand mode re-evaluates whether the area code can be edited.
    connect(m_wiegand, &QComboBox::currentIndexChanged, this, &TFrmSet::E_WiegandChange);

    const OkCancelRow buttons = makeOkCancelRow(this);
    m_ok = buttons.ok;
    m_exit = buttons.cancel;
    // Inserted at position 0 of the button row, to the left of OK and Cancel; autoDefault is off,
    // so Enter never triggers it.
    m_default = new QPushButton(QStringLiteral("显示默认设置"), this);
    m_default->setObjectName(QStringLiteral("S_default"));
    m_default->setAutoDefault(false);
    buttons.layout->insertWidget(0, m_default);
    connect(m_ok, &QPushButton::clicked, this, &TFrmSet::S_OKClick);
    connect(m_exit, &QPushButton::clicked, this, &TFrmSet::S_ExitClick);
    connect(m_default, &QPushButton::clicked, this, &TFrmSet::S_defaultClick);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_panel);
    column->addLayout(buttons.layout);
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The batch of this dialog ends: OK comes back and the dialog closes.
    connect(&window.batchController(), &BatchController::batchFinished, this,
            [this](ops::OperationId id) {
                // Only a SetParams batch that this dialog started closes it; batches started
                // elsewhere leave it open.
                if (id == ops::OperationId::SetParams && m_batchStarted)
                    batchEnded();
            });
}

void TFrmSet::showEvent(QShowEvent* e) {
    // The base class runs first; FormShow then runs only on the first showing, so showing the
    // dialog again does not reload the terminal's values.
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrmSet::FormShow() {
    ApplyLangToForm(this);
    // Disabled controls keep their values and are still sent.
    const int deviceType = m_window.state().settings.deviceType1;
    // Device types 1 and 4 disable the Wiegand mode and area code; type 3 disables the template
    // update row.
    const bool noWiegand = deviceType == 1 || deviceType == 4;
    for (QWidget* w : {static_cast<QWidget*>(m_wiegandLabel), static_cast<QWidget*>(m_wiegand),
                       static_cast<QWidget*>(m_wgheadLabel), static_cast<QWidget*>(m_wghead)})
        w->setEnabled(!noWiegand);
    m_updateLabel->setEnabled(deviceType != 3);
    m_update->setEnabled(deviceType != 3);

    // The language's lists; replacing a list clears its selection.
    const std::pair<QComboBox*, const char*> lists[] = {
        {m_language, "E_Language.Items.Text"}, {m_dtFormat, "E_DTFormat.Items.Text"},
        {m_ttFormat, "E_TTFormat.Items.Text"}, {m_ver, "E_Ver.Items.Text"},
        {m_workcode, "E_Workcode.Items.Text"}, {m_realTime, "E_RealTime.Items.Text"},
        {m_ring, "E_Ring.Items.Text"},         {m_update, "E_Update.Items.Text"},
        {m_wiegand, "E_Wiegand.Items.Text"}};
    // Replacing a list clears its selection, so this must run before LoadParamsDialog sets the
    // selections from the loaded values.
    for (const auto& [combo, key] : lists)
        applyLangItems(combo, kSection, QString::fromLatin1(key), false);
    LoadParamsDialog();
}

void TFrmSet::LoadParamsDialog() {
    // The fields wait for the terminal's values; the read runs on the worker.
    m_lock.lock({m_panel, m_ok, m_default});
    // The terminal list is copied on the dialog's thread, so the worker never reads the live list.
    const QVector<ops::TerminalItem> snapshot = m_window.terminalList().items();
    auto result = std::make_shared<ops::ParamsLoad>();
    const QString presets = store::machineInfoPath();
    postJob(
        m_window.worker(), this,
        [snapshot, result, presets](ops::OperationContext& ctx) {
            *result = ops::loadParams(ctx, snapshot, presets);
        },
        [this, result](const QString& failure) {
            m_lock.unlock();
            if (!failure.isEmpty())
                m_window.prompter().information(failure);
            ops::ParamsLoad load = *result;
            // When the read failed and no values came from the terminal, the fields come from the
            // last saved MachineInfo.dat; without a failure, the job's fields are used as they
            // are.
            if (!load.fromTerminal && !failure.isEmpty())
                load.fields = store::readTcParam(store::machineInfoPath());
            setFields(load.fields);
            // Marked loaded and signalled even after a failure, since the fields are filled either
            // way.
            m_loaded = true;
            emit paramsLoaded();
        });
}

// Text fields go out exactly as typed and may be empty; each list goes out as its index, which is
// -1 when nothing is selected.
store::TerminalParamFields TFrmSet::fields() const {
    store::TerminalParamFields f;
    f.password = m_pass->text();
    f.sleepTime = m_sleep->text();
    f.volume = m_vol->text();
    f.language = m_language->currentIndex();
    f.dateFormat = m_dtFormat->currentIndex();
    f.timeFormat = m_ttFormat->currentIndex();
    f.precision = m_ver->currentIndex();
    f.recordAlarm = m_record->text();
    f.repeatInterval = m_space->text();
    f.workCode = m_workcode->currentIndex();
    f.realTime = m_realTime->currentIndex();
    f.ring = m_ring->currentIndex();
    f.updateTemplates = m_update->currentIndex();
    f.wiegandMode = m_wiegand->currentIndex();
    f.wiegandHead = m_wghead->text();
    f.lockTime = m_locktime->text();
    return f;
}

void TFrmSet::setFields(const store::TerminalParamFields& f) {
    // An index the list does not have leaves it without a selection.
    auto choose = [](QComboBox* c, int index) {
        // Example: index 3 on a three-entry list becomes -1, leaving the list without a selection
        // instead of failing.
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    };
    m_pass->setText(f.password);
    m_sleep->setText(f.sleepTime);
    m_vol->setText(f.volume);
    choose(m_language, f.language);
    choose(m_dtFormat, f.dateFormat);
    choose(m_ttFormat, f.timeFormat);
    choose(m_ver, f.precision);
    m_record->setText(f.recordAlarm);
    m_space->setText(f.repeatInterval);
    choose(m_workcode, f.workCode);
    choose(m_realTime, f.realTime);
    choose(m_ring, f.ring);
    choose(m_update, f.updateTemplates);
    choose(m_wiegand, f.wiegandMode);
    m_wghead->setText(f.wiegandHead);
    m_locktime->setText(f.lockTime);
    // Called explicitly because setting an unchanged index emits no signal, yet the area code's
    // enabled state must match the new values.
    E_WiegandChange();
}

void TFrmSet::E_WiegandChange() {
    // The area code is used by the fixed-area mode only; a device type without Wiegand keeps
    // it disabled whatever the mode.
    m_wghead->setEnabled(m_wiegand->isEnabledTo(m_panel) &&
                         m_wiegand->currentIndex() == commands::kWiegandFixedArea);
}

void TFrmSet::S_defaultClick() {
    // The defaults only fill the form; nothing reaches a terminal until OK is pressed.
    setFields(store::defaultParamFields());
}

void TFrmSet::S_OKClick() {
    // OK stays disabled until batchEnded, so one click starts at most one batch.
    m_ok->setEnabled(false);
    // The routine receives the fields as they are at the moment of the click; later edits do not
    // change the batch.
    m_batchStarted = m_window.batchController().startBatch(
        ops::OperationId::SetParams, ops::setParamsRoutine(fields(), store::machineInfoPath()));
    // A start the controller refuses ends at once: OK comes back and the dialog closes as
    // accepted.
    if (!m_batchStarted)
        batchEnded();
}

void TFrmSet::batchEnded() {
    // Cleared first, so a later batchFinished for SetParams cannot run this a second time.
    m_batchStarted = false;
    m_ok->setEnabled(true);
    accept();
}

void TFrmSet::S_ExitClick() {
    reject();
}

} // namespace mirelo::ui
