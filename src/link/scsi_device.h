#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace mirelo::link {

using Cdb = std::array<std::uint8_t, 10>;

// One CD-ROM-type drive reached through SCSI pass-through.
class ScsiDevice {
public:
    enum class Direction { In, Out };

    virtual ~ScsiDevice() = default;
    virtual bool open(const QString& path) = 0;
    // Sends one 10-byte command with `length` bytes of data moving in `direction`;
    // true when the device call itself succeeded.
    virtual bool command(const Cdb& cdb, Direction direction, std::uint8_t* data,
                         std::size_t length, unsigned timeoutSec) = 0;
    virtual void close() = 0;
};

// The CD-ROM-type drives of the machine, in drive order, and a way to reach each.
class ScsiEnumerator {
public:
    virtual ~ScsiEnumerator() = default;
    virtual QStringList drives() = 0;
    virtual std::unique_ptr<ScsiDevice> makeDevice() = 0;
};

// Linux: /dev/sr0, /dev/sr1, ... over SG_IO. Windows: the drive letters of type CD-ROM over
// IOCTL_SCSI_PASS_THROUGH_DIRECT. Elsewhere: no drives.
std::unique_ptr<ScsiEnumerator> platformScsiEnumerator();

} // namespace mirelo::link
