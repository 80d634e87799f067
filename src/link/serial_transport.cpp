#include "link/serial_transport.h"

#include "link/link_log.h"
#include "link/reply_assembler.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QtGlobal>
#include <array>

namespace mirelo::link {

QString serialDeviceName(const QString& address, const QString& pattern) {
    const QString a = address.trimmed();
    bool isNumber = false;
    const int n = a.toInt(&isNumber);
    if (!isNumber || n < 1)
        return a;
#ifdef Q_OS_WIN
    Q_UNUSED(pattern);
    return QStringLiteral("COM%1").arg(n);
#else
    if (!pattern.isEmpty())
        return pattern.arg(n);
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

SerialTransport::SerialTransport() = default;
SerialTransport::~SerialTransport() {
    close();
}

bool SerialTransport::open(const TMachineInfo& machine, const LinkSettings& settings) {
    close();
    const QString device = serialDeviceName(machine.Address, settings.serialDevicePattern);
    if (device.isEmpty())
        return false;
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(device);
    if (!m_port->open(QIODevice::ReadWrite)) {
        qCDebug(lcLink).noquote() << "serial: cannot open" << device << "-"
                                  << m_port->errorString();
        close();
        return false;
    }
    const bool setUp =
        m_port->setBaudRate(QSerialPort::Baud9600) && m_port->setDataBits(QSerialPort::Data8) &&
        m_port->setParity(QSerialPort::NoParity) && m_port->setStopBits(QSerialPort::OneStop) &&
        m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!setUp) {
        qCDebug(lcLink).noquote() << "serial: cannot set up" << device << "-"
                                  << m_port->errorString();
        close();
        return false;
    }
    return true;
}

ExchangeResult SerialTransport::exchange(const QByteArray& frame, const LinkSettings& settings) {
    if (!m_port || !m_port->isOpen())
        return {LinkError::Closed, {}};
    // Whatever the terminal said before this command is not its reply.
    m_port->clear(QSerialPort::Input);
    if (m_port->write(frame) != frame.size()) {
        qCDebug(lcLink).noquote() << "serial: write failed -" << m_port->errorString();
        return {LinkError::WriteFailed, {}};
    }
    // At 9600 bit/s a full frame takes about 0.6 s; the reply cannot come before it is out.
    const int silenceMs = settings.comRespTimeoutSec * 1000;
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(silenceMs > 0 ? silenceMs + 1000 : 1000))
            break;
    }

    SerialReplyAssembler assembler;
    // Notices are no replies and are skipped; a developer may still want to know they came.
    const auto logNotices = [&] {
        if (assembler.notices() > 0)
            qCDebug(lcLink) << "serial:" << assembler.notices() << "notice frame(s) skipped";
    };
    // What had arrived goes back with a failure; a reply that had begun makes it Truncated,
    // silence after a notice makes it Notice.
    const auto fail = [&](LinkError nothingCame) {
        logNotices();
        const QByteArray held = assembler.reply();
        return ExchangeResult{collectedError(held, nothingCame, assembler.notices()), held};
    };
    std::array<std::uint8_t, kChunkSize> chunk{};
    QElapsedTimer silence;
    silence.start();
    for (;;) {
        if (settings.yield)
            settings.yield();
        if (m_port->bytesAvailable() == 0)
            m_port->waitForReadyRead(1);
        const qint64 n = m_port->read(reinterpret_cast<char*>(chunk.data()), kChunkSize);
        if (n < 1) {
            if (m_port->error() == QSerialPort::ResourceError)
                return fail(LinkError::Closed); // the device went away
            if (silence.elapsed() > silenceMs)
                return fail(LinkError::Timeout);
            continue;
        }
        silence.restart(); // any data counts as life, even data that is then dropped
        switch (assembler.push({chunk.data(), static_cast<std::size_t>(n)})) {
        case Assembly::NeedMore:
            continue;
        case Assembly::Failed:
            logNotices();
            return {assembler.failure(), assembler.reply()};
        case Assembly::Done:
            logNotices();
            return {LinkError::None, assembler.reply()};
        }
    }
}

void SerialTransport::close() {
    if (!m_port)
        return;
    if (m_port->isOpen())
        m_port->close();
    m_port.reset();
}

} // namespace mirelo::link
