/*
 * Simulates SCSI drives for the USB link: the enumerator owns a shared table of path and drive
 * pairs, and each device it makes looks paths up in that same table. On a terminal drive every CDB
 * is checked against the vendor layout; a send stores the frame and computes its reply at once,
 * and the next receive hands that reply out once. Counters on the drive record opens, closes and
 * malformed requests for tests to inspect.
 */
#include "link/fake_scsi_device.h"

#include "link/usb_scsi_transport.h"

#include <algorithm>

namespace mirelo::link {

namespace {

class FakeScsiDevice final : public ScsiDevice {
public:
    // Sharing the table means drives added after makeDevice are still found by open.
    explicit FakeScsiDevice(
        std::shared_ptr<const std::vector<std::pair<QString, std::shared_ptr<FakeScsiDrive>>>>
            table)
        : m_table(std::move(table)) {}

    bool open(const QString& path) override {
        for (const auto& [p, drive] : *m_table) {
            if (p == path) {
                m_drive = drive;
                // Counts every successful open, including a reopen without a close in between.
                ++drive->opens;
                drive->isOpen = true;
                return true;
            }
        }
        return false;
    }

    bool command(const Cdb& cdb, Direction direction, std::uint8_t* data, std::size_t length,
                 unsigned timeoutSec) override {
        if (!m_drive || !m_drive->isOpen)
            return false;
        FakeScsiDrive& d = *m_drive;
        // A non-terminal drive fails every command without counting it as malformed, as a plain
        // CD-ROM drive would.
        if (!d.terminal)
            return false;
        if (timeoutSec != usbcdb::kTimeoutSec)
            return malformed();
        switch (cdb[0]) {
        case usbcdb::kIdentify:
            if (cdb != usbcdb::identify() || direction != Direction::In ||
                length != usbcdb::kIdentifyLength)
                return malformed();
            data[0] = usbcdb::kIdentifyAnswer[0];
            data[1] = usbcdb::kIdentifyAnswer[1];
            return true;
        case usbcdb::kSend:
            if (cdb != usbcdb::send(static_cast<std::uint32_t>(length)) ||
                direction != Direction::Out)
                return malformed();
            d.lastFrame =
                QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
            // A custom respond takes precedence over the default empty acceptance.
            d.pendingReply = d.respond ? d.respond(d.lastFrame) : defaultReply(d, d.lastFrame);
            return true;
        case usbcdb::kReceive: {
            if (cdb != usbcdb::receive() || direction != Direction::In ||
                length != kFrameBufferSize)
                return malformed();
            // A receive before any send, or a second receive, fails because the reply is consumed.
            if (d.pendingReply.isEmpty())
                return false;
            const auto n =
                std::min<std::size_t>(length, static_cast<std::size_t>(d.pendingReply.size()));
            // The buffer is zeroed first, so a short reply is followed by zeros up to the 600
            // bytes.
            std::fill_n(data, length, std::uint8_t{0});
            std::copy_n(reinterpret_cast<const std::uint8_t*>(d.pendingReply.constData()), n, data);
            d.pendingReply.clear();
            return true;
        }
        default:
            return malformed();
        }
    }

    void close() override {
        if (m_drive && m_drive->isOpen) {
            ++m_drive->closes;
            m_drive->isOpen = false;
        }
        m_drive.reset();
    }

    ~FakeScsiDevice() override { close(); }

private:
    // Only reached after command has confirmed m_drive is set.
    bool malformed() {
        ++m_drive->malformedCdbs;
        return false;
    }
    static QByteArray defaultReply(const FakeScsiDrive& d, const QByteArray& frame) {
        if (frame.size() < 6)
            return {};
        // Replies with the command byte plus 0x80, e.g. 0x48 gives 0xC8, return code 0 and no
        // data; a frame under 6 bytes gives an empty reply, so the next receive fails.
        return buildReply(d.id, static_cast<std::uint8_t>(frame[5]) + 0x80, 0, QByteArray());
    }

    std::shared_ptr<const std::vector<std::pair<QString, std::shared_ptr<FakeScsiDrive>>>> m_table;
    std::shared_ptr<FakeScsiDrive> m_drive;
};

} // namespace

std::shared_ptr<FakeScsiDrive> FakeScsiEnumerator::addDrive(const QString& path, bool terminal) {
    auto drive = std::make_shared<FakeScsiDrive>();
    drive->terminal = terminal;
    m_table->emplace_back(path, drive);
    return drive;
}

QStringList FakeScsiEnumerator::drives() {
    QStringList paths;
    for (const auto& [p, drive] : *m_table)
        paths << p;
    return paths;
}

std::unique_ptr<ScsiDevice> FakeScsiEnumerator::makeDevice() {
    return std::make_unique<FakeScsiDevice>(m_table);
}

} // namespace mirelo::link
