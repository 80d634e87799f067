#pragma once
#include "ops/operation_context.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace mirelo::ops {

// A context that keeps everything a routine reports, for tests and for callers that want to
// look at the outcome afterwards. Pauses are recorded and, unless asked for, not slept.
class RecordingContext : public OperationContext {
public:
    RecordingContext();

    void infoLine(const QString& text) override;
    void statusText(const QString& text) override;
    void progressMaximum(int max) override;
    void progressPosition(int pos) override;
    void progressAdvance(int by = 1) override;
    bool running() const override { return m_running.load(); }
    void setRunning(bool on) override { m_running.store(on); }
    void rs485Pause() override;
    void markTerminal(int row, bool answered) override;
    void cacheModel(int row, const QString& model) override;
    bool monitoring() const override { return m_monitoring; }

    void setMonitoring(bool on) { m_monitoring = on; }
    void setSleepOnPause(bool on) { m_sleepOnPause = on; }

    QStringList lines; // information lines, stamped as the pane shows them
    QStringList texts; // the same lines without the time stamp
    QStringList statusTexts;
    int progressMax = 0;
    int progressPos = 0;
    QVector<QPair<int, bool>> marks;
    QVector<QPair<int, QString>> models;
    QVector<int> pauses; // DelayTime of every RS-485 pause, in order

private:
    std::atomic<bool> m_running{true};
    bool m_monitoring = false;
    bool m_sleepOnPause = false;
};

} // namespace mirelo::ops
