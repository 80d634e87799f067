#include "session/command_context.h"

#include "core/clock.h"

#include <QThread>

namespace mirelo::session {

QString stampedLine(const QString& text) {
    return QLatin1Char('[') +
           mirelo::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QLatin1Char(']') + text;
}

void CommandContext::rs485Pause() {
    // Gives an RS-485 bus time to settle before the next terminal or command.
    if (m_settings.delayTime > 0)
        QThread::msleep(static_cast<unsigned long>(m_settings.delayTime));
}

} // namespace mirelo::session
