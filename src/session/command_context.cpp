#include "session/command_context.h"

#include "core/clock.h"

#include <QElapsedTimer>
#include <QThread>

namespace mirelo::session {

QString stampedLine(const QString& text) {
    return QLatin1Char('[') +
           mirelo::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QLatin1Char(']') + text;
}

void CommandContext::rs485Pause() {
    // Gives an RS-485 bus time to settle before the next terminal or command. A job whose
    // running flag is raised ends the pause as soon as the flag is cleared (the stop button);
    // a job that never raised it (a dialog's command) pauses in full.
    if (m_settings.delayTime <= 0)
        return;
    const bool stoppable = running();
    QElapsedTimer clock;
    clock.start();
    for (qint64 left = m_settings.delayTime; left > 0;
         left = m_settings.delayTime - clock.elapsed()) {
        if (stoppable && !running())
            return;
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, 20)));
    }
}

} // namespace mirelo::session
