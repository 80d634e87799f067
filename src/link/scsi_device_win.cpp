/*
 * On Windows, lists the drive letters whose type is CD-ROM as \\.\X: device paths and sends
 * 10-byte commands to one of them through IOCTL_SCSI_PASS_THROUGH_DIRECT. DriveEnumerator hands
 * out PassThroughDevice objects. Each device owns one handle, opened for reading and writing by
 * open(), used by command(), and released by close() or the destructor. Data moves directly
 * between the drive and the caller's buffer, which must hold `length` bytes.
 */
#include "link/scsi_device.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <cstring>
#include <windows.h>
// windows.h first: the pass-through header relies on its types.
#include <ntddscsi.h>

namespace mirelo::link {

namespace {

class PassThroughDevice final : public ScsiDevice {
public:
    ~PassThroughDevice() override { close(); }

    bool open(const QString& path) override {
        close();
        m_handle =
            CreateFileA(path.toLocal8Bit().constData(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        return m_handle != INVALID_HANDLE_VALUE;
    }

    bool command(const Cdb& cdb, Direction direction, std::uint8_t* data, std::size_t length,
                 unsigned timeoutSec) override {
        if (m_handle == INVALID_HANDLE_VALUE)
            return false;
        // The block is both input and output; no sense data is asked for, so the offset
        // points just past the block.
        SCSI_PASS_THROUGH_DIRECT sptd{};
        sptd.Length = sizeof sptd;
        sptd.PathId = 0;
        sptd.TargetId = 1;
        sptd.Lun = 0;
        sptd.CdbLength = static_cast<UCHAR>(cdb.size());
        sptd.SenseInfoLength = 0;
        sptd.DataIn = direction == Direction::In ? SCSI_IOCTL_DATA_IN : SCSI_IOCTL_DATA_OUT;
        sptd.DataTransferLength = static_cast<ULONG>(length);
        // The value is in seconds here, whereas the Linux header wants milliseconds.
        sptd.TimeOutValue = timeoutSec;
        sptd.DataBuffer = data;
        sptd.SenseInfoOffset = sizeof sptd;
        for (std::size_t i = 0; i < cdb.size(); ++i)
            sptd.Cdb[i] = cdb[i];
        DWORD returned = 0;
        return DeviceIoControl(m_handle, IOCTL_SCSI_PASS_THROUGH_DIRECT, &sptd, sizeof sptd, &sptd,
                               sizeof sptd, &returned, nullptr) != FALSE;
    }

    void close() override {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        // The handle is reset so that a later close() or the destructor does not close it twice.
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

class DriveEnumerator final : public ScsiEnumerator {
public:
    QStringList drives() override {
        // One "X:\" entry per drive, each ended by a zero, the list by a second zero.
        char roots[260] = {};
        // One character is held back for the closing zero. The call returns the length written, or
        // the size it needed when the buffer is too small, so n >= 260 means the list did not fit
        // and no drives are reported.
        const DWORD n = GetLogicalDriveStringsA(sizeof roots - 1, roots);
        QStringList paths;
        if (n == 0 || n >= sizeof roots)
            return paths;
        // strlen(p) + 1 steps over an entry such as "D:\" and its zero. The loop stops at the
        // empty string that the second zero makes.
        for (const char* p = roots; *p; p += strlen(p) + 1) {
            if (GetDriveTypeA(p) == DRIVE_CDROM)
                paths << QStringLiteral("\\\\.\\%1:").arg(QLatin1Char(p[0]));
        }
        return paths;
    }
    std::unique_ptr<ScsiDevice> makeDevice() override {
        return std::make_unique<PassThroughDevice>();
    }
};

} // namespace

std::unique_ptr<ScsiEnumerator> platformScsiEnumerator() {
    return std::make_unique<DriveEnumerator>();
}

} // namespace mirelo::link

#endif
