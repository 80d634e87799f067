#include "link/scsi_device.h"

#include <QtGlobal>

#if !defined(Q_OS_LINUX) && !defined(Q_OS_WIN)

namespace mirelo::link {

namespace {
class NoDrives final : public ScsiEnumerator {
public:
    QStringList drives() override { return {}; }
    std::unique_ptr<ScsiDevice> makeDevice() override { return nullptr; }
};
} // namespace

// No pass-through on this platform: a USB terminal is never found.
std::unique_ptr<ScsiEnumerator> platformScsiEnumerator() {
    return std::make_unique<NoDrives>();
}

} // namespace mirelo::link

#endif
