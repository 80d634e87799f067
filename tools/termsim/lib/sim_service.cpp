/*
 * Runs the simulator together with its transports. start() builds the terminal state from the
 * options and an optional state file, creates the Simulator, and then opens the TCP and
 * pseudo-terminal endpoints and the optional punch timer. Each endpoint passes its bytes to a
 * StreamSession, which assembles frames and asks respond() for the reply pieces. respond() takes
 * the faults for that frame, lets the Simulator answer and shapes the reply. The fault settings
 * sit behind a mutex and the frame counter is atomic, because both may be reached from other
 * threads. stop(), which the destructor also calls, deletes the endpoints.
 */
#include "termsim/lib/sim_service.h"

#include "core/clock.h"
#include "termsim/lib/line_writer.h"
#include "termsim/lib/pty_endpoint.h"
#include "termsim/lib/tcp_endpoint.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QTimer>

namespace mirelo::termsim {

namespace {
// A partial frame older than this is noise, not the start of the next command.
constexpr int kStaleInputMs = 1000;
} // namespace

SimService::SimService(const SimOptions& options, QObject* parent)
    : QObject(parent), m_options(options) {}

SimService::~SimService() {
    stop();
}

// Returns false with m_error set at the first step that fails. Endpoints created before that step
// remain until stop().
bool SimService::start() {
    TerminalState state;
    // A state file that does not exist yet is not an error: the state starts from its defaults,
    // and the file is written further down.
    if (!m_options.stateFile.isEmpty() && QFileInfo::exists(m_options.stateFile)) {
        QString error;
        if (!loadState(m_options.stateFile, state, &error)) {
            m_error =
                QStringLiteral("cannot read state file %1: %2").arg(m_options.stateFile, error);
            return false;
        }
    }
    // The identity given on start wins over what an old state file says.
    state.serial = m_options.serial;
    state.model = m_options.model;
    if (m_options.seedRecords > 0)
        seedRecords(state, m_options.seedRecords, state.terminalNow(mirelo::clock().now()),
                    static_cast<quint32>(state.serial));
    if (m_options.seedUsers > 0)
        seedUsers(state, m_options.seedUsers, static_cast<quint32>(state.serial));
    if (m_options.refuseUserMask >= 0)
        state.refuseUserMask = static_cast<std::uint16_t>(m_options.refuseUserMask);
    m_sim = std::make_unique<Simulator>(state, m_options.stateFile);
    m_sim->setCheckIdentifier(m_options.checkIdentifier);
    // Saving straight away puts the serial, model and seeded data from the options into the file,
    // and shows at start whether the file can be written.
    if (!m_options.stateFile.isEmpty()) {
        QString error;
        if (!saveState(m_options.stateFile, state, &error)) {
            m_error =
                QStringLiteral("cannot write state file %1: %2").arg(m_options.stateFile, error);
            return false;
        }
    }
    if (m_options.tcp) {
        m_tcp = new TcpEndpoint(*this, this);
        // QHostAddress takes only a literal address and does no name lookup, so a host name such
        // as localhost fails this check.
        const QHostAddress host(m_options.listenHost);
        if (host.isNull()) {
            m_error = QStringLiteral("not an IP address: %1").arg(m_options.listenHost);
            return false;
        }
        if (!m_tcp->listen(host, m_options.listenPort, &m_error))
            return false;
    }
    if (m_options.serialPty) {
        m_pty = new PtyEndpoint(*this, m_options.pacedSerial ? kSerialBytesPerSecond : 0, this);
        if (!m_pty->open(&m_error))
            return false;
    }
    if (m_options.punchEverySecs > 0) {
        auto* punch = new QTimer(this);
        // The generator is seeded from the serial and kept inside the lambda, which is why the
        // lambda is mutable. The same serial therefore gives the same sequence of random draws.
        connect(punch, &QTimer::timeout, this,
                [this, rng = QRandomGenerator(static_cast<quint32>(m_options.serial))]() mutable {
                    m_sim->editState([&](TerminalState& s) {
                        addRandomPunch(s, s.terminalNow(mirelo::clock().now()), rng);
                    });
                });
        // The option is in whole seconds; for example, 30 starts a 30000 ms timer.
        punch->start(m_options.punchEverySecs * 1000);
    }
    return true;
}

// The pointers are reset after the deletes, so a second call, such as the one from the destructor
// after SimHost's stop(), does nothing.
void SimService::stop() {
    delete m_tcp;
    m_tcp = nullptr;
    delete m_pty;
    m_pty = nullptr;
}

quint16 SimService::tcpPort() const {
    return m_tcp ? m_tcp->port() : 0;
}

QString SimService::ptyPath() const {
    return m_pty ? m_pty->path() : QString();
}

void SimService::setFaults(const Faults& f) {
    QMutexLocker lock(&m_faultLock);
    m_faults = f;
    m_faultFramesLeft = f.onlyNextFrames;
}

Faults SimService::faults() const {
    QMutexLocker lock(&m_faultLock);
    return m_faults;
}

bool SimService::closeOnConnect() const {
    return faults().closeAfterFrames == 0;
}

// A frame budget of -1 applies the faults to every frame. A positive budget applies them to that
// many more frames, and after that only closeAfterFrames remains. For example, onlyNextFrames 2
// gives the faults to the next two frames and a default Faults from the third one on.
Faults SimService::faultsForNextFrame() {
    QMutexLocker lock(&m_faultLock);
    Faults f = m_faults;
    if (m_faultFramesLeft < 0)
        return f;
    if (m_faultFramesLeft > 0) {
        --m_faultFramesLeft;
        return f;
    }
    Faults quiet;
    quiet.closeAfterFrames = f.closeAfterFrames;
    return quiet;
}

FrameResponse SimService::respond(const QByteArray& frame, int frameOnConnection) {
    // Counts every frame, including those the Simulator leaves unanswered.
    ++m_frames;
    const Faults f = faultsForNextFrame();
    FrameResponse r;
    const QByteArray reply = m_sim->handle(frame, f.refuseCommand);
    // The warning appears once each time the save error changes, not on every frame, and a later
    // successful save clears it without a message.
    if (m_sim->lastSaveError() != m_reportedSaveError) {
        // The terminal goes on answering, but whoever runs it must learn that changes are lost.
        m_reportedSaveError = m_sim->lastSaveError();
        if (!m_reportedSaveError.isEmpty())
            qWarning("mirelo-termsim: cannot save state to %s: %s", qPrintable(m_options.stateFile),
                     qPrintable(m_reportedSaveError));
    }
    r.pieces = shapeReply(reply, m_sim->noticeFrame(), f);
    // With closeAfterFrames 3, frameOnConnection runs 1, 2, 3 and the close is requested on the
    // third frame. The value 0 never gets here, because closeOnConnect() drops such connections
    // when they arrive.
    r.closeAfter = f.closeAfterFrames > 0 && frameOnConnection >= f.closeAfterFrames;
    return r;
}

StreamSession::StreamSession(SimService& service, std::function<qint64(const char*, qint64)> sink,
                             std::function<void()> closer, int pacingBytesPerSecond,
                             QObject* parent)
    : QObject(parent), m_service(service), m_writer(new LineWriter(std::move(sink), this)),
      m_closer(std::move(closer)) {
    m_writer->setPacing(pacingBytesPerSecond);
}

void StreamSession::receive(const QByteArray& bytes) {
    if (m_closing)
        return;
    // A partial frame whose last bytes came more than kStaleInputMs ago is thrown away before the
    // new bytes are fed, so leftover noise cannot join the next command.
    if (m_assembler.holding() && m_lastInput.isValid() && m_lastInput.elapsed() > kStaleInputMs)
        m_assembler.reset();
    m_lastInput.start();
    for (const auto& frame : m_assembler.feed(bytes)) {
        const FrameResponse r = m_service.respond(frame, ++m_frames);
        // The closer runs once this reply has been written. Later frames in the same batch, and
        // all input after it, are ignored because m_closing is now set.
        if (r.closeAfter && m_closer) {
            m_closing = true;
            m_writer->enqueue(r.pieces, m_closer);
            return;
        }
        m_writer->enqueue(r.pieces);
    }
}

} // namespace mirelo::termsim
