#pragma once
#include "link/link.h"
#include "link/machine_info.h"
#include "ops/live_record.h"
#include "store/settings.h"

#include <QSqlDatabase>
#include <QString>
#include <atomic>

namespace mirelo::ops {

// What a command routine sees of the window while it runs: the information pane, status bar,
// progress bar, running flag, current terminal and the settings. The GUI's worker forwards
// these to the window by queued signals; the CLI prints; tests record.
class OperationContext {
public:
    virtual ~OperationContext() = default;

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

    // Marks a terminal list row answered ("1", image 0) or not ("0", image 1).
    virtual void markTerminal(int row, bool answered) = 0;
    // Stores the model read from a terminal in the row's cache (sub-item 9).
    virtual void cacheModel(int row, const QString& model) = 0;

    virtual bool monitoring() const { return false; }
    // A punch stored while monitoring runs, for the live grid, the counters and the popup.
    virtual void liveRecord(const LiveRecord&) {}

    link::TMachineInfo& machine() { return m_machine; }
    // The current terminal number text (sub-item 0 of the terminal being processed).
    QString currentTerminalNumber() const { return m_currentNumber; }
    void setCurrentTerminalNumber(const QString& n) { m_currentNumber = n; }
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int r) { m_currentRow = r; }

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
    int m_currentRow = -1;
    store::Settings m_settings;
    QSqlDatabase m_db;
    link::Link* m_link = nullptr;
};

// Formats an information line with the current time of the process clock.
QString stampedLine(const QString& text);

// A text for both the status bar and the information pane.
inline void showAndLog(OperationContext& ctx, const QString& text) {
    ctx.statusText(text);
    ctx.infoLine(text);
}

} // namespace mirelo::ops
