/*
 * Provides a serial line through a POSIX pseudo-terminal. open() creates the master, keeps the
 * slave side open in raw mode and records the slave device path that the console opens. Bytes read
 * from the master go to a StreamSession, which cuts them into frames and writes the replies back
 * through a non-blocking write on the master, paced at the rate given to the constructor. A
 * QSocketNotifier on the master drives readMaster(), so nothing is read until open() has
 * succeeded. On Windows, open() only reports that no pseudo-terminal is available.
 */
#include "termsim/lib/pty_endpoint.h"

#include "termsim/lib/sim_service.h"

#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace mirelo::termsim {

PtyEndpoint::PtyEndpoint(SimService& service, int pacingBytesPerSecond, QObject* parent)
    : QObject(parent), m_service(service), m_pacing(pacingBytesPerSecond) {}

#ifdef Q_OS_WIN

PtyEndpoint::~PtyEndpoint() = default;

bool PtyEndpoint::open(QString* error) {
    if (error)
        *error = QStringLiteral("serial simulation needs a pseudo-terminal, not available here");
    return false;
}

void PtyEndpoint::readMaster() {}

#else

// The notifier and the session go first, while the master descriptor they both use is still open;
// the descriptors are closed last.
PtyEndpoint::~PtyEndpoint() {
    delete m_notifier;
    delete m_session;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyEndpoint::open(QString* error) {
    // Every failure returns false with errno's text in the message. Any descriptor already stored
    // in m_master or m_slave stays there for the destructor to close.
    const auto fail = [&](const char* what) {
        if (error)
            *error = QStringLiteral("cannot open a pseudo-terminal (%1): %2")
                         .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("grantpt");
    const char* name = ::ptsname(m_master);
    if (!name)
        return fail("ptsname");
    m_path = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // Held open so the master never sees a hang-up between console sessions, and set raw so
    // nothing is echoed or translated before the console configures the port itself.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slave < 0)
        return fail("open");
    termios tio{};
    if (::tcgetattr(m_slave, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail("tcsetattr");

    const int fd = m_master;
    // A write that would block or is interrupted reports 0 bytes taken instead of an error; any
    // other failure reports -1.
    auto sink = [fd](const char* data, qint64 n) -> qint64 {
        const auto w = ::write(fd, data, static_cast<size_t>(n));
        if (w >= 0)
            return w;
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    };
    // No closer is passed, so a close-after fault never ends this line: StreamSession only closes
    // when it has a closer.
    m_session = new StreamSession(m_service, sink, {}, m_pacing, nullptr);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyEndpoint::readMaster);
    return true;
}

void PtyEndpoint::readMaster() {
    char buf[512];
    // The notifier only signals that data is waiting, so this reads until read() would block. A
    // read of 0 also leaves the loop.
    for (;;) {
        const auto n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            m_session->receive(QByteArray(buf, static_cast<qsizetype>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // The line is broken for good; stop listening rather than spin on the error.
            m_notifier->setEnabled(false);
        }
        return;
    }
}

#endif

} // namespace mirelo::termsim
