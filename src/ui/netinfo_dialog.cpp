/*
 * Shows the network block read from one terminal as five edits, each guarded by a check box, and
 * on OK writes only the ticked values back through a worker job. The constructor fills the edits
 * once from the block with networkFieldText or formatMac, so they never refresh while the dialog
 * is open. S_OKClick gathers the ticked edits into a NetworkChange, validates it locally, then
 * posts writeNetworkSettings with copies of the held terminal, the block and the change. The job's
 * result returns to written on the dialog's thread, which reports the outcome, updates the
 * terminal list's address when the IP changed, and closes. OK stays disabled while the job runs.
 */
#include "ui/netinfo_dialog.h"

#include "commands/network_commands.h"
#include "ops/operation_worker.h"
#include "ops/prompter.h"
#include "ops/terminal_list.h"
#include "store/texts.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"
#include "ui/window_job.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace mirelo::ui {

using commands::NetworkField;

namespace {

// Edit1 to Edit5 in the order of their boxes: IP, gateway, mask, MAC, server.
constexpr int kMac = 3;
// The constructor hides both the server box and its edit, so the user cannot tick this row.
constexpr int kServer = 4;

} // namespace

TFrmNetinfo::TFrmNetinfo(ops::OperationWorker& worker, ops::Prompter& prompter,
                         ops::TerminalList& list, ops::HeldTerminal terminal, QByteArray block,
                         QWidget* parent)
    : QDialog(parent), m_worker(worker), m_prompter(prompter), m_list(list),
      m_terminal(std::move(terminal)), m_block(std::move(block)) {
    initDialog(this, QStringLiteral("TFrmNetinfo"), QStringLiteral("设置终端网络参数"));

    auto* group = new QGroupBox(QStringLiteral("终端网络参数"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    // The order of captions and texts must match the order of the indices above; kMac and kServer
    // index into all three arrays.
    const char* captions[5] = {"IP地址：", "默认网关：", "子网掩码：", "MAC 地址：", "服务器IP："};
    const QString texts[5] = {commands::networkFieldText(m_block, NetworkField::Ip),
                              commands::networkFieldText(m_block, NetworkField::Gateway),
                              commands::networkFieldText(m_block, NetworkField::Mask),
                              commands::formatMac(m_block),
                              commands::networkFieldText(m_block, NetworkField::Server)};
    for (int i = 0; i < 5; ++i) {
        m_cb[i] = new QCheckBox(QString::fromUtf8(captions[i]), group);
        m_cb[i]->setObjectName(QStringLiteral("CB%1").arg(i + 1));
        m_edit[i] = new QLineEdit(texts[i], group);
        m_edit[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        m_edit[i]->setMaxLength(i == kMac ? 17 : 15);
        // Every edit starts disabled because its box starts unticked; the toggled connection below
        // keeps the two in step from then on.
        m_edit[i]->setEnabled(false);
        // CB1Click to CB5Click: the edit is usable exactly while its box is ticked.
        connect(m_cb[i], &QCheckBox::toggled, m_edit[i], &QLineEdit::setEnabled);
        grid->addWidget(m_cb[i], i, 0);
        grid->addWidget(m_edit[i], i, 1);
    }
    // The MAC address is shown, never changed; the server address is not offered.
    m_cb[kMac]->setEnabled(false);
    m_cb[kServer]->setVisible(false);
    m_edit[kServer]->setVisible(false);

    const OkCancelRow row = makeOkCancelRow(this);
    m_ok = row.ok;
    connect(row.ok, &QPushButton::clicked, this, &TFrmNetinfo::S_OKClick);
    connect(row.cancel, &QPushButton::clicked, this, &TFrmNetinfo::S_ExitClick);

    auto* column = new QVBoxLayout(this);
    column->addWidget(group);
    column->addLayout(row.layout);
    // SetFixedSize pins the dialog to the layout's size hint, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmNetinfo::showEvent(QShowEvent* e) {
    // The language texts are applied on every showing, before the base class shows the dialog.
    ApplyLangToForm(this);
    QDialog::showEvent(e);
}

void TFrmNetinfo::S_OKClick() {
    commands::NetworkChange change;
    // The loop below skips index kMac, so the entry at that position is never read.
    const NetworkField fields[5] = {NetworkField::Ip, NetworkField::Gateway, NetworkField::Mask,
                                    NetworkField::Ip, NetworkField::Server};
    for (int i = 0; i < 5; ++i) {
        if (i == kMac || !m_cb[i]->isChecked())
            continue;
        // Trimmed, so surrounding spaces never reach the validation or the terminal.
        const QString text = m_edit[i]->text().trimmed();
        switch (fields[i]) {
        case NetworkField::Ip:
            change.ip = text;
            break;
        case NetworkField::Gateway:
            change.gateway = text;
            break;
        case NetworkField::Mask:
            change.mask = text;
            break;
        case NetworkField::Server:
            change.server = text;
            break;
        }
    }
    // When nothing was collected, the dialog closes as accepted without opening any connection.
    if (change.empty()) {
        accept();
        return;
    }
    // Checked before anything is sent, so a typing error costs no connection.
    if (const auto bad = commands::firstInvalidField(change)) {
        m_prompter.information(commands::invalidFieldText(*bad));
        // Maps the rejected field back to its edit so the cursor lands there; any field other than
        // Ip, Gateway or Mask falls to the server row.
        const int index = *bad == NetworkField::Ip        ? 0
                          : *bad == NetworkField::Gateway ? 1
                          : *bad == NetworkField::Mask    ? 2
                                                          : kServer;
        m_edit[index]->setFocus();
        return;
    }

    // Disabled so a second click cannot post a second write while this one runs; written enables
    // it again except after Failed or NotSupported.
    m_ok->setEnabled(false);
    // Shared between the two lambdas: the job fills it on the worker, and the completion reads it
    // on the dialog's thread.
    auto result = std::make_shared<ops::NetworkWriteResult>();
    postJob(
        m_worker, this,
        [t = m_terminal, read = m_block, change, result](ops::OperationContext& ctx) mutable {
            *result = ops::writeNetworkSettings(ctx, t, read, change);
        },
        [this, result](const QString&) { written(*result); });
}

void TFrmNetinfo::written(const ops::NetworkWriteResult& r) {
    switch (r.outcome) {
    case ops::HeldOutcome::NotReached:
        // The Msg42 line is written; the operator may try again.
        m_ok->setEnabled(true);
        return;
    case ops::HeldOutcome::Failed:
    case ops::HeldOutcome::NotSupported:
        // Only Cancel is left.
        m_prompter.information(store::text(texts::Msg57));
        return;
    case ops::HeldOutcome::Done:
        break;
    }
    // Done: OK is usable again, although accept closes the dialog a few lines below.
    m_ok->setEnabled(true);
    // When the IP changed, the first list row whose SubNumber equals this terminal's number gets
    // the new address; when no row matches, the list stays as it was.
    if (r.listAddressIp) {
        const QVector<ops::TerminalItem>& items = m_list.items();
        for (int row = 0; row < items.size(); ++row) {
            if (items[row].subItems.value(ops::SubNumber) != m_terminal.number())
                continue;
            ops::TerminalItem item = items[row];
            item.subItems[ops::SubAddress] = r.ip;
            m_list.replaceItem(row, item);
            break;
        }
    }
    // A database error is shown before the success message; both appear, and the dialog closes
    // either way.
    if (!r.databaseError.isEmpty())
        m_prompter.information(r.databaseError);
    m_prompter.information(store::text(texts::Msg58));
    accept();
}

} // namespace mirelo::ui
