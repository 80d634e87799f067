#pragma once
// In-process simulator for tests and benchmarks: runs the terminal side on its own thread.
// The simulator helper owns this file; the shape below is what tests rely on.
#include <QString>
#include <cstdint>
#include <memory>

namespace mirelo::termsim {

// Fault injection; every switch independent.
struct Faults {
    bool noReply = false;        // swallow the command, send nothing
    bool badCrc = false;         // flip the reply's CRC
    bool noticeBefore = false;   // a valid 0xDF frame before the reply
    bool junkBefore = false;     // non-0xA5 bytes before the reply
    bool splitReply = false;     // the reply in two writes
    bool junkAfter = false;      // extra bytes right after the reply
    int delayMs = 0;             // wait before replying
    int refuseCommand = -1;      // this command code gets return code 1
    int closeAfterFrames = -1;   // close the connection after K frames (TCP)
};

struct SimOptions {
    std::int64_t serial = 20000;
    QString model = QStringLiteral("K300");
    QString stateFile;           // JSON; empty keeps the state in memory
    bool tcp = true;
    bool serialPty = false;
    bool pacedSerial = true;     // 9600 bit/s pacing on the serial side
};

class SimHost {
public:
    explicit SimHost(const SimOptions& options);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    quint16 tcpPort() const;     // loopback port (0 when TCP is off)
    QString ptyPath() const;     // serial pseudo-terminal device (empty when off)
    void setFaults(const Faults& f);
    int framesReceived() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace mirelo::termsim
