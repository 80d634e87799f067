#pragma once
// Fault injection switches of the simulator; every switch independent.
#include <QByteArray>
#include <vector>

namespace mirelo::termsim {

struct Faults {
    bool noReply = false;      // swallow the command, send nothing
    bool badCrc = false;       // flip the reply's CRC
    bool noticeBefore = false; // a valid 0xDF frame before the reply
    bool noticeOnly = false;   // a valid 0xDF frame instead of the reply, then silence
    bool junkBefore = false;   // non-0xA5 bytes before the reply
    bool splitReply = false;   // the reply in two writes
    bool junkAfter = false;    // extra bytes right after the reply
    int delayMs = 0;           // wait before replying
    int refuseCommand = -1;    // this command code gets return code 1
    int closeAfterFrames = -1; // close the connection after K frames (TCP)
    // The faults above except closeAfterFrames apply only to this many further frames, then the
    // simulator answers normally again (-1: every frame). Counting restarts with each setFaults().
    int onlyNextFrames = -1;
};

// Pause between the pieces a fault puts on the line (notice, junk, halves of a split reply), so
// that a reader sees them as separate arrivals.
constexpr int kFaultGapMs = 30;

// One write to the line, made after a pause.
struct OutputPiece {
    int pauseBeforeMs = 0;
    QByteArray bytes;
};

// How a reply goes out under the given faults. Empty for noReply; only the notice for
// noticeOnly. The refusal is not applied
// here (it changes the reply itself, see Simulator::handle).
std::vector<OutputPiece> shapeReply(const QByteArray& reply, const QByteArray& noticeFrame,
                                    const Faults& faults);

// Bytes used by the junk faults: none of them is 0xA5.
QByteArray junkBytes();

} // namespace mirelo::termsim
