/*
 * Builds and runs the dialog that adds a terminal record or changes one. The caller fills it with
 * setForAdding or setForChanging before showing it, and each show applies the language again. On
 * OK, form() turns the fields into an ops::TerminalForm and hands it to the registry's save. A
 * refusal keeps the dialog open and puts the focus on the field it names; otherwise the result is
 * stored and the dialog accepts. Picking the network link fills in the address stored for the
 * current number, when there is one.
 */
#include "ui/terminal_dialog.h"

#include "ops/prompter.h"
#include "store/language.h"
#include "ui/app_state.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace mirelo::ui {

namespace {

// The language section that relabelLists reads the two combo lists' item texts from.
const QString kSection = QStringLiteral("FrmNew");
// The port list offers COM1 to COM8; setForChanging maps a stored port 1 to 8 onto indexes 0 to 7
// and keeps any other address aside.
constexpr int kComPorts = 8;

// E_ID and E_SID take digits only (typing, and pasting too). The number is a varchar(10) key;
// the machine number must stay a 64-bit decimal, as the frames' identifier comes from it.
QLineEdit* digitsEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    // The validator is parented to the edit, so it is deleted with it; the pattern also matches
    // empty text, so the field can be cleared.
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// Creates a label from UTF-8 text with a named object.
QLabel* label(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

TFrmNew::TFrmNew(ops::TerminalRegistry& registry, ops::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_registry(registry), m_prompter(prompter) {
    initDialog(this, QStringLiteral("TFrmNew"), QStringLiteral("终端管理"));

    // Terminal fields.
    auto* box1 = new QGroupBox(QStringLiteral("终端信息"), this);
    box1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(box1);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Ten digits at most, matching the varchar(10) number key.
    m_id = digitsEdit(box1, "E_ID", 10);
    // 19 digits: every 64-bit machine number (the CLI registers any) opens without being cut.
    m_sid = digitsEdit(box1, "E_SID", 19);
    m_name = new QLineEdit(box1);
    m_name->setObjectName(QStringLiteral("E_Name"));
    m_name->setMaxLength(50);
    m_group = new QComboBox(box1);
    m_group->setObjectName(QStringLiteral("E_Group"));
    // Five groups; the combo's index 0 to 4 is the floorId that form() returns.
    for (int i = 1; i <= 5; ++i)
        m_group->addItem(QStringLiteral("第%1组").arg(i));
    m_zt = new QComboBox(box1);
    m_zt->setObjectName(QStringLiteral("E_ZT"));
    // The index 0 to 2 of this list is the recStatus that form() returns.
    m_zt->addItems({QStringLiteral("实际状态"), QStringLiteral("上班"), QStringLiteral("下班")});
    m_label6 = label(box1, "Label6", "(机器号必须和设备中的机器号相同)");
    m_label6->setWordWrap(true);

    grid->addWidget(label(box1, "Label1", "编号"), 0, 0);
    grid->addWidget(m_id, 0, 1);
    grid->addWidget(label(box1, "Label2", "机器号"), 1, 0);
    grid->addWidget(m_sid, 1, 1);
    grid->addWidget(m_label6, 2, 1);
    grid->addWidget(label(box1, "Label3", "机器名称"), 3, 0);
    grid->addWidget(m_name, 3, 1);
    grid->addWidget(label(box1, "Label4", "设备组"), 4, 0);
    grid->addWidget(m_group, 4, 1);
    grid->addWidget(label(box1, "Label5", "考勤状态"), 5, 0);
    grid->addWidget(m_zt, 5, 1);
    grid->setColumnMinimumWidth(1, 220);

    // Link choice. RS-485 is not offered here, but a terminal registered on it keeps it.
    auto* box2 = new QGroupBox(QStringLiteral("通讯方式"), this);
    box2->setObjectName(QStringLiteral("GroupBox2"));
    auto* links = new QGridLayout(box2);
    links->setHorizontalSpacing(8);
    m_rb1 = new QRadioButton(QStringLiteral("USB"), box2);
    m_rb1->setObjectName(QStringLiteral("RB1"));
    // USB starts checked, and auto-exclusive radio buttons keep one choice checked, so a new
    // terminal saves with linkMode 0 unless another link is picked.
    m_rb1->setChecked(true);
    m_rb2 = new QRadioButton(QStringLiteral("网络"), box2);
    m_rb2->setObjectName(QStringLiteral("RB2"));
    m_ip = new QLineEdit(box2);
    m_ip->setObjectName(QStringLiteral("E_IP"));
    m_ip->setMaxLength(50);
    m_rb3 = new QRadioButton(QStringLiteral("RS485"), box2);
    m_rb3->setObjectName(QStringLiteral("RB3"));
    // RB3 is hidden, but setForChanging can still check it for a terminal stored on RS-485.
    m_rb3->setVisible(false);
    m_com2 = new QComboBox(box2);
    m_com2->setObjectName(QStringLiteral("E_Com2"));
    for (int i = 1; i <= kComPorts; ++i)
        m_com2->addItem(QStringLiteral("COM%1").arg(i));
    m_com2->setCurrentIndex(0);
    m_com2->setVisible(false);
    links->addWidget(m_rb1, 0, 0);
    links->addWidget(m_rb2, 1, 0);
    links->addWidget(m_ip, 1, 1);
    links->addWidget(m_rb3, 2, 0);
    links->addWidget(m_com2, 2, 1);
    links->setColumnStretch(1, 1);
    // clicked fires only on a user click, not on setChecked, so opening a network terminal in
    // setForChanging does not replace its address.
    connect(m_rb2, &QRadioButton::clicked, this, &TFrmNew::RB2Click);

    const OkCancelRow row = makeOkCancelRow(this);
    connect(row.ok, &QPushButton::clicked, this, &TFrmNew::S_OKClick);
    connect(row.cancel, &QPushButton::clicked, this, &TFrmNew::S_ExitClick);

    auto* column = new QVBoxLayout(this);
    column->addWidget(box1);
    column->addWidget(box2);
    column->addLayout(row.layout);
    // With a fixed size constraint the dialog takes its layout's size hint and cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

// Runs before the indexes are set in both setters, so the chosen index applies to the relabelled
// items.
void TFrmNew::relabelLists() {
    applyLangItems(m_group, kSection, QStringLiteral("E_Group.Items.Text"), false);
    applyLangItems(m_zt, kSection, QStringLiteral("E_ZT.Items.Text"), false);
}

void TFrmNew::setForAdding(const ops::AddProposal& proposal) {
    m_id->setEnabled(true);
    m_id->setText(proposal.number);
    m_name->setText(proposal.number);
    m_sid->setText(proposal.number);
    relabelLists();
    // QComboBox takes an out-of-range index, such as floorId 7 with five groups, as no selection;
    // the check below then falls back to the first group.
    m_group->setCurrentIndex(proposal.floorId);
    if (m_group->currentIndex() < 0)
        m_group->setCurrentIndex(0);
    m_zt->setCurrentIndex(0);
}

void TFrmNew::setForChanging(const ops::TerminalItem& item) {
    const ops::TerminalForm f = ops::formForItem(item);
    // form() reads E_ID's enabled state as the adding flag, so disabling it is also what marks the
    // save as a change.
    m_id->setEnabled(false);
    m_id->setText(f.number);
    m_name->setText(f.name);
    m_sid->setText(f.serial);
    relabelLists();
    m_group->setCurrentIndex(f.floorId);
    m_zt->setCurrentIndex(f.recStatus);
    const QString mode = item.subItems.value(ops::SubLinkMode);
    // A mode other than "0", "1" or "2" leaves the link choice as constructed, with USB checked.
    if (mode == QLatin1String("0")) {
        m_rb1->setChecked(true);
    } else if (mode == QLatin1String("1")) {
        m_rb2->setChecked(true);
        m_ip->setText(f.address);
    } else if (mode == QLatin1String("2")) {
        m_rb3->setChecked(true);
        bool ok = false;
        // A stored address of "3" selects index 2, COM3; "9" or any non-number is kept in
        // m_otherComAddress, and form() returns it in place of the list's port.
        const int port = f.address.toInt(&ok);
        if (ok && port >= 1 && port <= kComPorts)
            m_com2->setCurrentIndex(port - 1);
        else
            m_otherComAddress = f.address;
    }
}

ops::TerminalForm TFrmNew::form() const {
    ops::TerminalForm f;
    f.adding = m_id->isEnabled();
    f.number = m_id->text();
    f.serial = m_sid->text();
    f.name = m_name->text();
    // qMax turns a combo without a selection (-1) into 0.
    f.floorId = qMax(0, m_group->currentIndex());
    f.recStatus = qMax(0, m_zt->currentIndex());
    if (m_rb1->isChecked()) {
        f.linkMode = 0;
    } else if (m_rb2->isChecked()) {
        f.linkMode = 1;
        f.address = m_ip->text().trimmed();
    } else {
        f.linkMode = 2;
        // With the list at index 2 and no kept address, the address is "3".
        f.address = m_otherComAddress.isEmpty() ? QString::number(m_com2->currentIndex() + 1)
                                                : m_otherComAddress;
    }
    return f;
}

void TFrmNew::showEvent(QShowEvent* e) {
    // The language is applied before the base class shows the dialog, and again on every show.
    FormShow();
    QDialog::showEvent(e);
}

void TFrmNew::FormShow() {
    ApplyLangToForm(this);
    // The note keeps the language's font even where the dialog's style would change it.
    m_label6->setFont(uiFont(store::fontSet()));
}

void TFrmNew::RB2Click() {
    // A stored address for the typed number replaces whatever is in E_IP; an empty result leaves
    // the field as it is.
    const QString stored = m_registry.storedNetworkAddress(m_id->text());
    if (!stored.isEmpty())
        m_ip->setText(stored);
}

void TFrmNew::S_OKClick() {
    const ops::SaveResult r = m_registry.save(form());
    // On a refusal the focus goes to the COM list (if RS-485 is checked) or E_IP for an address
    // problem, to E_SID for the serial, and to E_ID for anything else.
    if (!r.closeDialog()) {
        m_prompter.information(r.message);
        if (r.focus == ops::FormField::Address)
            (m_rb3->isChecked() ? static_cast<QWidget*>(m_com2) : m_ip)->setFocus();
        else
            (r.focus == ops::FormField::Serial ? m_sid : m_id)->setFocus();
        return;
    }
    // The database refused the row: say so rather than close as if it had been stored.
    if (r.outcome == ops::SaveOutcome::Failed)
        m_prompter.information(r.error);
    // Both are set before accept, so the caller reads them after exec returns; saveClosed() is
    // true even for a Failed save, saved() only for Saved.
    m_result = r;
    m_saveClosed = true;
    accept();
}

void TFrmNew::S_ExitClick() {
    // Cancel leaves m_saveClosed false, so the caller sees no save.
    reject();
}

} // namespace mirelo::ui
