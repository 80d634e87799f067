#pragma once
// The running simulator: the protocol core, the fault switches and the endpoints (TCP server,
// serial pseudo-terminal). Lives on one thread; only the fault switches and the frame counter
// may be touched from others.
#include "termsim/lib/command_frame.h"
#include "termsim/lib/faults.h"
#include "termsim/lib/sim_options.h"
#include "termsim/lib/simulator.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <atomic>
#include <memory>

namespace mirelo::termsim {

class LineWriter;
class TcpEndpoint;
class PtyEndpoint;

struct FrameResponse {
    std::vector<OutputPiece> pieces;
    bool closeAfter = false; // drop the connection once the pieces are written
};

class SimService : public QObject {
    Q_OBJECT
public:
    explicit SimService(const SimOptions& options, QObject* parent = nullptr);
    ~SimService() override;

    // Loads the state file and opens the endpoints the options ask for.
    bool start();
    void stop();
    QString errorString() const { return m_error; }

    quint16 tcpPort() const;
    QString tcpHost() const { return m_options.listenHost; }
    QString ptyPath() const;

    void setFaults(const Faults& f);
    Faults faults() const;
    int framesReceived() const { return m_frames.load(); }

    // One assembled frame; frameOnConnection counts from 1 on each connection.
    FrameResponse respond(const QByteArray& frame, int frameOnConnection);
    // Whether a new connection must be dropped at once (close after 0 frames).
    bool closeOnConnect() const;

    Simulator& simulator() { return *m_sim; }

private:
    Faults faultsForNextFrame();

    SimOptions m_options;
    std::unique_ptr<Simulator> m_sim;
    TcpEndpoint* m_tcp = nullptr;
    PtyEndpoint* m_pty = nullptr;
    QString m_error;
    QString m_reportedSaveError;

    mutable QMutex m_faultLock;
    Faults m_faults;
    int m_faultFramesLeft = -1;
    std::atomic<int> m_frames{0};
};

// One byte stream to the console (a TCP connection or the pseudo-terminal): cuts frames out of
// what arrives and queues the replies.
class StreamSession : public QObject {
    Q_OBJECT
public:
    // closer is empty where the line cannot be dropped (the pseudo-terminal).
    StreamSession(SimService& service, std::function<qint64(const char*, qint64)> sink,
                  std::function<void()> closer, int pacingBytesPerSecond, QObject* parent);
    void receive(const QByteArray& bytes);

private:
    SimService& m_service;
    FrameAssembler m_assembler;
    LineWriter* m_writer;
    std::function<void()> m_closer;
    QElapsedTimer m_lastInput;
    int m_frames = 0;
    bool m_closing = false;
};

} // namespace mirelo::termsim
