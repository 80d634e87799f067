#pragma once
#include "ops/terminal_dialogs.h"

#include <QByteArray>
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace mirelo::ops {
class OperationWorker;
class Prompter;
class TerminalList;
} // namespace mirelo::ops

namespace mirelo::ui {

// The network parameters of one terminal, read before the dialog opens. OK writes the ticked
// fields back over a new connection (a worker job); everything else goes back as read.
class TFrmNetinfo : public QDialog {
    Q_OBJECT
public:
    TFrmNetinfo(ops::OperationWorker& worker, ops::Prompter& prompter, ops::TerminalList& list,
                ops::HeldTerminal terminal, QByteArray block, QWidget* parent = nullptr);

public slots:
    void S_OKClick();
    void S_ExitClick() { reject(); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void written(const ops::NetworkWriteResult& r);

    ops::OperationWorker& m_worker;
    ops::Prompter& m_prompter;
    ops::TerminalList& m_list;
    ops::HeldTerminal m_terminal;
    QByteArray m_block;
    QCheckBox* m_cb[5] = {};
    QLineEdit* m_edit[5] = {};
    QPushButton* m_ok = nullptr;
};

} // namespace mirelo::ui
