#pragma once
#include "ops/terminal_registry.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mirelo::ops {
class Prompter;
}

namespace mirelo::ui {

// The terminal dialog: adds a terminal to the register or changes one. The register's rules
// (checks, duplicates, link fields) live in ops::TerminalRegistry; the dialog only carries the
// fields, shows the refusals and keeps itself open until a save closes it.
class TFrmNew : public QDialog {
    Q_OBJECT
public:
    TFrmNew(ops::TerminalRegistry& registry, ops::Prompter& prompter, QWidget* parent = nullptr);

    // Adding: the proposed number (also as name and machine number), the relabelled lists with
    // the proposal's group and the first record status.
    void setForAdding(const ops::AddProposal& proposal);
    // Changing: the item's fields, E_ID disabled. A terminal stored on RS-485 opens with
    // the hidden RS-485 choice selected, so saving it unchanged keeps its link.
    void setForChanging(const ops::TerminalItem& item);

    // The fields as the register takes them.
    ops::TerminalForm form() const;
    // A save closed the dialog: the register was written to, or the database refused it.
    bool saveClosed() const { return m_saveClosed; }
    // That save's result (the row as stored when saved()).
    const ops::SaveResult& result() const { return m_result; }
    bool saved() const { return m_saveClosed && m_result.outcome == ops::SaveOutcome::Saved; }

public slots:
    void S_OKClick();
    void S_ExitClick();
    void RB2Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void relabelLists();

    ops::TerminalRegistry& m_registry;
    ops::Prompter& m_prompter;
    ops::SaveResult m_result;
    bool m_saveClosed = false;
    // The stored RS-485 address when it is not one of COM1 to COM8 (a device path): kept as
    // it is, since the port list cannot show it.
    QString m_otherComAddress;

    QLineEdit* m_id = nullptr;
    QLineEdit* m_sid = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_group = nullptr;
    QComboBox* m_zt = nullptr;
    QLabel* m_label6 = nullptr;
    QRadioButton* m_rb1 = nullptr;
    QRadioButton* m_rb2 = nullptr;
    QRadioButton* m_rb3 = nullptr;
    QLineEdit* m_ip = nullptr;
    QComboBox* m_com2 = nullptr;
};

} // namespace mirelo::ui
