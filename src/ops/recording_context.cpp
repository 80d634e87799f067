/*
 * Records what an operation reports into public lists and fields for later checks: info lines both
 * raw and stamped, status texts, progress maximum and position, RS-485 pauses, terminal marks and
 * model cache writes.
 */
#include "ops/recording_context.h"

namespace mirelo::ops {

RecordingContext::RecordingContext() = default;

void RecordingContext::infoLine(const QString& text) {
    texts.append(text);
    lines.append(stampedLine(text));
}

void RecordingContext::statusText(const QString& text) {
    statusTexts.append(text);
}

void RecordingContext::progressMaximum(int max) {
    progressMax = max;
}

void RecordingContext::progressPosition(int pos) {
    progressPos = pos;
}

// Adds to the recorded position without checking it against progressMax.
void RecordingContext::progressAdvance(int by) {
    progressPos += by;
}

// Each pause logs the configured delay; it really waits only when m_sleepOnPause is set.
void RecordingContext::rs485Pause() {
    pauses.append(m_settings.delayTime);
    if (m_sleepOnPause)
        OperationContext::rs485Pause();
}

void RecordingContext::markTerminal(int row, bool answered) {
    marks.append({row, answered});
}

void RecordingContext::cacheModel(int row, const QString& model) {
    models.append({row, model});
}

} // namespace mirelo::ops
