#pragma once
#include "link/transport.h"

#include <QString>
#include <memory>

class QSerialPort;

namespace mirelo::link {

// The device behind a serial address: a COM port number n is "COMn" on Windows and, elsewhere,
// the pattern with %1 = n (default "/dev/ttyS" numbered from 0, so COM1 is /dev/ttyS0);
// anything else is taken as a device path.
QString serialDeviceName(const QString& address, const QString& pattern);

// RS-485 at 9600 bit/s, 8 data bits, no parity, 1 stop bit, no flow control.
class SerialTransport final : public Transport {
public:
    SerialTransport();
    ~SerialTransport() override;

    bool open(const TMachineInfo& machine, const LinkSettings& settings) override;
    ExchangeResult exchange(const QByteArray& frame, const LinkSettings& settings) override;
    void close() override;

    // At most this many bytes are taken from the port per read.
    static constexpr qint64 kChunkSize = 511;

private:
    std::unique_ptr<QSerialPort> m_port;
};

} // namespace mirelo::link
