#pragma once
#include "ops/operation_worker.h"
#include "ops/terminal_dialogs.h"

#include <QObject>
#include <functional>
#include <memory>

namespace mirelo::ui {

// A dialog's link to one terminal, kept open in the window's worker from the dialog's first
// job to its last: every action is a job posted with keepLinkOpen, so nothing waits on the
// window's thread and the link stays with the thread that opened it. While the link is held
// the worker's running flag is raised, so live monitoring leaves the terminal alone.
//
// The dialog's jobs get the held terminal (entered into their context) and run in the order
// posted. Closing posts the job that closes the link; destroying an open HeldLink closes too.
class HeldLink : public QObject {
    Q_OBJECT
public:
    using OpenStep = std::function<ops::HeldOutcome(ops::OperationContext&, ops::HeldTerminal&)>;
    using Action = std::function<void(ops::OperationContext&, ops::HeldTerminal&)>;

    HeldLink(ops::OperationWorker& worker, ops::HeldTerminal terminal, QObject* parent = nullptr);
    ~HeldLink() override;

    // Posts `step` (ops::openHeldTerminal, ops::openForMessages); the link stays open when it
    // gives Done. `done` gets the outcome on the window's thread.
    void open(OpenStep step, std::function<void(ops::HeldOutcome)> done);
    // Posts an action on the held link; `done` (window's thread) gets the text of an exception
    // the action did not handle, empty when none.
    void post(Action action, std::function<void(const QString& failure)> done);
    // Posts the closing job (once).
    void close();

    bool isOpen() const { return m_open; }
    const ops::HeldTerminal& terminal() const { return *m_terminal; }

private:
    ops::OperationWorker& m_worker;
    // Shared with the jobs; only the worker thread changes it while the link is held.
    std::shared_ptr<ops::HeldTerminal> m_terminal;
    bool m_open = false;
};

} // namespace mirelo::ui
