#pragma once
#include "ops/operation_context.h"

#include <QString>
#include <QTextStream>

namespace mirelo::cli {

// An operation context writing to a stream. The progress bar and the terminal list's marks
// have no place on the command line; a stop request (Ctrl+C) ends the run.
class StreamContext : public ops::OperationContext {
public:
    explicit StreamContext(QTextStream& out) : m_out(out) {}

    void progressMaximum(int) override {}
    void progressPosition(int) override {}
    void progressAdvance(int) override {}
    bool running() const override;
    void setRunning(bool on) override { m_running = on; }
    void markTerminal(int, bool) override {}

protected:
    QTextStream& m_out;

private:
    bool m_running = true;
};

// The information pane as the window shows it: every information line stamped, and a status
// bar text as a line of its own (without the time) unless the same text goes to the pane right
// after it.
class ConsoleLinesContext : public StreamContext {
public:
    using StreamContext::StreamContext;
    ~ConsoleLinesContext() override { flushStatus(); }

    void infoLine(const QString& text) override;
    void statusText(const QString& text) override;
    // Writes the status text held back, if any.
    void flushStatus();

private:
    QString m_pendingStatus;
};

} // namespace mirelo::cli
