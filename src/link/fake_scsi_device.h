#pragma once
// Stand-in drives for exercising the USB link without hardware.
#include "link/frame.h"
#include "link/scsi_device.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

namespace mirelo::link {

// One drive. A terminal drive answers AA 55 to the identify request and replies to each frame
// it is sent; any other drive rejects the vendor commands as a plain CD-ROM drive would.
struct FakeScsiDrive {
    bool terminal = false;
    TerminalId id{0x00, 0x00, 0x4E, 0x20};
    // The 600-byte buffer's start for a frame; by default an accepted reply without data.
    std::function<QByteArray(const QByteArray& frame)> respond;

    // What happened to it.
    int opens = 0;
    int closes = 0;
    bool isOpen = false;
    int malformedCdbs = 0; // commands whose CDB or transfer did not match the vendor layout
    QByteArray lastFrame;
    QByteArray pendingReply;
};

class FakeScsiEnumerator final : public ScsiEnumerator {
public:
    // Adds a drive at the end of the drive order; the pointer stays valid for the test.
    std::shared_ptr<FakeScsiDrive> addDrive(const QString& path, bool terminal);

    QStringList drives() override;
    std::unique_ptr<ScsiDevice> makeDevice() override;

private:
    using Table = std::vector<std::pair<QString, std::shared_ptr<FakeScsiDrive>>>;
    std::shared_ptr<Table> m_table = std::make_shared<Table>();
};

} // namespace mirelo::link
