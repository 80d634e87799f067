#pragma once
#include "session/command_context.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

namespace mirelo::session {

// A context that keeps everything a routine reports, for tests and for callers that want to
// look at the outcome afterwards. Pauses are recorded and, unless asked for, not slept.
// `Base` is the context interface the routines under test take.
template <class Base> class Recording : public Base {
public:
    void infoLine(const QString& text) override {
        texts.append(text);
        lines.append(stampedLine(text));
    }
    void statusText(const QString& text) override { statusTexts.append(text); }
    void progressMaximum(int max) override { progressMax = max; }
    void progressPosition(int pos) override { progressPos = pos; }
    void progressAdvance(int by = 1) override { progressPos += by; }
    bool running() const override { return m_running.load(); }
    void setRunning(bool on) override { m_running.store(on); }
    void rs485Pause() override {
        pauses.append(this->settings().delayTime);
        if (m_sleepOnPause)
            Base::rs485Pause();
    }
    bool monitoring() const override { return m_monitoring; }

    void setMonitoring(bool on) { m_monitoring = on; }
    void setSleepOnPause(bool on) { m_sleepOnPause = on; }

    QStringList lines; // information lines, stamped as the pane shows them
    QStringList texts; // the same lines without the time stamp
    QStringList statusTexts;
    int progressMax = 0;
    int progressPos = 0;
    QVector<int> pauses; // DelayTime of every RS-485 pause, in order

private:
    std::atomic<bool> m_running{true};
    bool m_monitoring = false;
    bool m_sleepOnPause = false;
};

using RecordingContext = Recording<CommandContext>;

} // namespace mirelo::session
