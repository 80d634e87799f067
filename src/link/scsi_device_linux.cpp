/*
 * On Linux, lists the kernel's optical drives as /dev/srN paths in ascending number order and
 * sends 10-byte commands to one of them through the SG_IO ioctl. SgEnumerator hands out
 * SgScsiDevice objects. Each device owns one file descriptor: open() sets it, command() uses it,
 * and close() or the destructor releases it. command() returns false until open() has succeeded.
 */
#include "link/scsi_device.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX

#include <QDir>
#include <algorithm>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace mirelo::link {

namespace {

class SgScsiDevice final : public ScsiDevice {
public:
    ~SgScsiDevice() override { close(); }

    bool open(const QString& path) override {
        close();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return m_fd >= 0;
    }

    bool command(const Cdb& cdb, Direction direction, std::uint8_t* data, std::size_t length,
                 unsigned timeoutSec) override {
        if (m_fd < 0)
            return false;
        // The header takes a writable command pointer, so the const command is copied before its
        // address is handed over.
        Cdb cmd = cdb;
        std::uint8_t sense[32] = {};
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        io.cmd_len = static_cast<unsigned char>(cmd.size());
        io.cmdp = cmd.data();
        io.dxfer_direction = direction == Direction::In ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
        io.dxfer_len = static_cast<unsigned int>(length);
        io.dxferp = data;
        io.mx_sb_len = sizeof sense;
        io.sbp = sense;
        io.timeout = timeoutSec * 1000u; // milliseconds
        if (::ioctl(m_fd, SG_IO, &io) < 0)
            return false;
        // The mask keeps only the bit that flags a reported problem. A command the drive rejected
        // therefore returns false even though the ioctl itself succeeded.
        return (io.info & SG_INFO_OK_MASK) == SG_INFO_OK;
    }

    void close() override {
        if (m_fd >= 0)
            ::close(m_fd);
        // Resetting to -1 keeps a second close(), or the destructor after close(), from closing
        // the number again.
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

class SgEnumerator final : public ScsiEnumerator {
public:
    QStringList drives() override {
        // The optical drives the kernel names sr0, sr1, ... in the order it found them.
        const QStringList names =
            QDir(QStringLiteral("/dev")).entryList({QStringLiteral("sr*")}, QDir::System);
        std::vector<int> numbers;
        for (const QString& n : names) {
            bool ok = false;
            // mid(2) drops the "sr" prefix, so "sr10" gives 10. A name whose remainder is not a
            // number is skipped.
            const int i = n.mid(2).toInt(&ok);
            if (ok)
                numbers.push_back(i);
        }
        // Sorting as numbers puts sr2 before sr10, which string order would reverse.
        std::sort(numbers.begin(), numbers.end());
        QStringList paths;
        for (int i : numbers)
            paths << QStringLiteral("/dev/sr%1").arg(i);
        return paths;
    }
    std::unique_ptr<ScsiDevice> makeDevice() override { return std::make_unique<SgScsiDevice>(); }
};

} // namespace

std::unique_ptr<ScsiEnumerator> platformScsiEnumerator() {
    return std::make_unique<SgEnumerator>();
}

} // namespace mirelo::link

#endif
