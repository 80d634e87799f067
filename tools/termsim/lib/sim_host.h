#pragma once
// In-process simulator for tests and benchmarks: runs the terminal side on its own thread.
//
// Usage: construct it (the constructor returns once the endpoints listen), connect to
// 127.0.0.1:tcpPort() or open ptyPath(), talk, destroy. The simulator runs its own thread and
// event loop, so the calling thread needs no running event loop and may use blocking
// QTcpSocket / QSerialPort calls. Qt needs an application object for any event delivery: when
// none exists, the first SimHost creates a QCoreApplication on the calling thread (call it from
// the main thread then) and keeps it for the rest of the process. A test that wants its own
// application (QApplication for widgets, say) creates it before the first SimHost.
#include "termsim/lib/faults.h"
#include "termsim/lib/sim_options.h"
#include "termsim/lib/terminal_state.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace mirelo::termsim {

class SimHost {
public:
    explicit SimHost(const SimOptions& options);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    quint16 tcpPort() const; // loopback port (0 when TCP is off or failed)
    QString ptyPath() const; // serial pseudo-terminal device (empty when off or failed)
    void setFaults(const Faults& f);
    int framesReceived() const;

    bool ok() const;             // every endpoint asked for is up
    QString errorString() const; // why not
    // A copy of the terminal's state, and a change to it (seeding records, counts); both run
    // on the simulator's thread and return when done.
    TerminalState state() const;
    void editState(const std::function<void(TerminalState&)>& edit);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace mirelo::termsim
