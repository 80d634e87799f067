/*
 * Gives the two stream contexts their behaviour: a run ends on a stop request, and a status text
 * is held back, then printed only if no identical information line follows it.
 */
#include "cli/cli_context.h"

#include "cli/cli_app.h"
#include "session/command_context.h"

namespace mirelo::cli {

bool StreamContext::running() const {
    return m_running && !stopRequested();
}

void ConsoleLinesContext::infoLine(const QString& text) {
    // The stamped line takes the place of a held status with the same text, so it is not printed
    // twice.
    if (m_pendingStatus == text)
        m_pendingStatus.clear();
    flushStatus();
    m_out << session::stampedLine(text) << '\n';
    m_out.flush();
}

void ConsoleLinesContext::statusText(const QString& text) {
    flushStatus();
    m_pendingStatus = text;
}

void ConsoleLinesContext::flushStatus() {
    if (m_pendingStatus.isEmpty())
        return;
    m_out << m_pendingStatus << '\n';
    m_out.flush();
    m_pendingStatus.clear();
}

} // namespace mirelo::cli
