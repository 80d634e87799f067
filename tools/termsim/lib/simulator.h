#pragma once
// The terminal's protocol core: one command frame in, the reply bytes out. No I/O besides the
// optional state file, no threads; transports feed it whole frames.
#include "link/frame.h"
#include "termsim/lib/command_handler.h"
#include "termsim/lib/terminal_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace mirelo::termsim {

class Simulator {
public:
    // The state's serial gives the identifier the terminal puts into its replies. With a state
    // file, the state is written there after every command that changes it.
    explicit Simulator(TerminalState state, QString stateFile = {},
                       HandlerRegistry handlers = defaultHandlers());

    // The reply to one command frame. Empty when the frame is not a well-formed command (or,
    // with checkIdentifier, is meant for another terminal): the terminal stays silent then.
    // A command with an unknown code, a wrong data length or refused gets return code 1.
    QByteArray handle(const QByteArray& frame, int refuseCommand = -1);

    // A correctly checksummed 0xDF frame from this terminal (never a reply to anything).
    QByteArray noticeFrame() const;

    const TerminalState& state() const { return m_state; }
    // Changes made from outside the protocol (tests, the executable's options); saved at once.
    void editState(const std::function<void(TerminalState&)>& edit);

    link::TerminalId id() const { return link::terminalId(m_state.serial); }

    // Only answer frames carrying this terminal's identifier, as on a shared RS-485 line.
    void setCheckIdentifier(bool on) { m_checkIdentifier = on; }
    // Host time source; mirelo::clock() when not set.
    void setHostClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    QString lastSaveError() const { return m_saveError; }

private:
    void save();

    TerminalState m_state;
    QString m_stateFile;
    HandlerRegistry m_handlers;
    bool m_checkIdentifier = false;
    std::function<QDateTime()> m_now;
    QString m_saveError;
};

} // namespace mirelo::termsim
