#pragma once
#include "link/link.h"
#include "link/machine_info.h"
#include "session/live_record.h"
#include "store/settings.h"

#include <QSqlDatabase>
#include <QString>

namespace mirelo::session {

// What a command routine sees of the window while it runs: the information pane, status bar,
// progress bar, running flag, the terminal in hand, the settings, the database connection of
// the calling thread and the open link. The GUI's worker forwards these to the window by queued
// signals; the CLI prints; tests record.
class CommandContext {
public:
    virtual ~CommandContext() = default;

    // Appends "[yyyy-mm-dd hh:mm:ss]" + text (text usually starts with the terminal caption).
    virtual void infoLine(const QString& text) = 0;
    virtual void statusText(const QString& text) = 0;
    virtual void progressMaximum(int max) = 0;
    virtual void progressPosition(int pos) = 0;
    virtual void progressAdvance(int by = 1) = 0;

    // The running flag: set while a batch runs, cleared by the stop button.
    virtual bool running() const = 0;
    virtual void setRunning(bool on) = 0;

    // Where a routine would let the window breathe; a no-op off the window's thread.
    virtual void yield() {}
    // The DelayTime pause before an RS-485 terminal or step.
    virtual void rs485Pause();

    virtual bool monitoring() const { return false; }
    // A punch stored while monitoring runs, for the live grid, the counters and the popup.
    virtual void liveRecord(const LiveRecord&) {}

    link::TMachineInfo& machine() { return m_machine; }
    // The current terminal number text (sub-item 0 of the terminal being processed).
    QString currentTerminalNumber() const { return m_currentNumber; }
    void setCurrentTerminalNumber(const QString& n) { m_currentNumber = n; }

    const store::Settings& settings() const { return m_settings; }
    void setSettings(const store::Settings& s) { m_settings = s; }

    // The database connection of the calling thread (invalid when none is open).
    QSqlDatabase database() const { return m_db; }
    void setDatabase(const QSqlDatabase& db) { m_db = db; }

    link::Link* link() const { return m_link; }
    void setLink(link::Link* l) { m_link = l; }

protected:
    link::TMachineInfo m_machine;
    QString m_currentNumber;
    store::Settings m_settings;
    QSqlDatabase m_db;
    link::Link* m_link = nullptr;
};

// Formats an information line with the current time of the process clock.
QString stampedLine(const QString& text);

// A text for both the status bar and the information pane.
inline void showAndLog(CommandContext& ctx, const QString& text) {
    ctx.statusText(text);
    ctx.infoLine(text);
}

} // namespace mirelo::session
