/*
 * Builds the terminal-information dialog: seven read-only fields under their captions, plus a
 * get/cancel row. On first show it adapts the fields to the terminal family and reads the terminal
 * at once. S_GetClick posts a read to the held link and fills the fields in the completion
 * callback. The get button stays disabled between the post and that callback. The link is
 * reparented to the dialog and closed when the dialog finishes, however it ends.
 */
#include "ui/unit_info_dialog.h"

#include "ops/prompter.h"
#include "store/texts.h"
#include "ui/dialog_parts.h"
#include "ui/held_link.h"
#include "ui/lang_apply.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace mirelo::ui {

TFrmUnitInfo::TFrmUnitInfo(HeldLink* link, ops::Prompter& prompter, int deviceType1,
                           QWidget* parent)
    : QDialog(parent), m_link(link), m_prompter(prompter), m_deviceType1(deviceType1) {
    initDialog(this, QStringLiteral("TFrmUnitInfo"), QStringLiteral("终端信息"));
    // As the dialog's child, the link is deleted together with the dialog.
    m_link->setParent(this);

    auto* group = new QGroupBox(QStringLiteral("终端信息"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    // A caption's index is shared by m_label, m_edit and the values array below: 0 to 5 are the
    // counts and 6 the firmware version. FormShow disables by these indices (1 fingerprints, 3
    // cards).
    const char* captions[7] = {"员工数：",   "指纹数：",   "密码数：",  "卡数：",
                               "新记录数：", "总记录数：", "固件版本："};
    for (int i = 0; i < 7; ++i) {
        m_label[i] = new QLabel(QString::fromUtf8(captions[i]), group);
        m_label[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        m_edit[i] = new QLineEdit(group);
        m_edit[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        m_edit[i]->setReadOnly(true);
        grid->addWidget(m_label[i], i, 0);
        grid->addWidget(m_edit[i], i, 1);
    }

    const OkCancelRow row = makeOkCancelRow(this, QStringLiteral("获取(&O)"));
    m_get = row.ok;
    m_get->setObjectName(QStringLiteral("S_Get"));
    connect(row.ok, &QPushButton::clicked, this, &TFrmUnitInfo::S_GetClick);
    connect(row.cancel, &QPushButton::clicked, this, &TFrmUnitInfo::S_ExitClick);
    // However the dialog ends, its link is closed.
    connect(this, &QDialog::finished, m_link, &HeldLink::close);

    auto* column = new QVBoxLayout(this);
    column->addWidget(group);
    column->addLayout(row.layout);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

// showEvent fires on every show. m_shown lets FormShow, and with it the automatic first read, run
// only once.
void TFrmUnitInfo::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmUnitInfo::FormShow() {
    ApplyLangToForm(this);
    // Terminal families without cards (1, 5) or without fingerprints (3).
    if (m_deviceType1 == 1 || m_deviceType1 == 5) {
        m_label[3]->setEnabled(false);
        m_edit[3]->setEnabled(false);
    } else if (m_deviceType1 == 3) {
        m_label[1]->setEnabled(false);
        m_edit[1]->setEnabled(false);
    }
    // The first read starts as soon as the dialog appears, without a click.
    S_GetClick();
}

void TFrmUnitInfo::S_GetClick() {
    // The old values are cleared first, so a failed read leaves no stale numbers. Disabling Get
    // keeps a second read from being posted while one is pending.
    for (QLineEdit* e : m_edit)
        e->clear();
    m_get->setEnabled(false);
    // The job writes this result and the completion callback reads it. Both lambdas hold the
    // shared_ptr, so it lives as long as either needs it.
    auto info = std::make_shared<ops::UnitInfo>();
    m_link->post([info](ops::OperationContext& ctx,
                        ops::HeldTerminal& t) { *info = ops::readUnitInfo(ctx, t); },
                 [this, info](const QString&) {
                     m_get->setEnabled(true);
                     // If the counts could not be read, nothing is shown beyond the message.
                     if (!info->countsRead) {
                         m_prompter.information(store::text(texts::Msg139));
                         return;
                     }
                     const commands::RecordCounts& c = info->counts;
                     const std::uint32_t values[6] = {c.users, c.fingerprints, c.passwords,
                                                      c.cards, c.newRecords,   c.records};
                     for (int i = 0; i < 6; ++i)
                         m_edit[i]->setText(QString::number(values[i]));
                     // Reached only after the six counts are shown, so a failed firmware read
                     // leaves them filled and shows the same message.
                     if (!info->firmwareRead) {
                         m_prompter.information(store::text(texts::Msg139));
                         return;
                     }
                     m_edit[6]->setText(info->firmware);
                 });
}

} // namespace mirelo::ui
