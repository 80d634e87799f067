/*
 * Turns one finished reply and a notice frame into an ordered list of timed writes, as the Faults
 * switches ask. The first piece waits for the configured delay and each later piece waits
 * kFaultGapMs, so a reader sees every piece arrive on its own. The order on the line is junk, then
 * notice, then the reply. The reply may have a corrupted CRC, may carry trailing junk, and may be
 * cut in two.
 */
#include "termsim/lib/faults.h"

namespace mirelo::termsim {

QByteArray junkBytes() {
    return QByteArray::fromHex("005aff13");
}

std::vector<OutputPiece> shapeReply(const QByteArray& reply, const QByteArray& noticeFrame,
                                    const Faults& faults) {
    std::vector<OutputPiece> out;
    // An empty reply yields no pieces at all, so even a requested notice or junk is dropped.
    if (faults.noReply || reply.isEmpty())
        return out;
    // A negative delay counts as no delay.
    int pause = faults.delayMs > 0 ? faults.delayMs : 0;
    if (faults.junkBefore) {
        out.push_back({pause, junkBytes()});
        pause = kFaultGapMs;
    }
    if (faults.noticeBefore || faults.noticeOnly) {
        out.push_back({pause, noticeFrame});
        pause = kFaultGapMs;
    }
    if (faults.noticeOnly)
        return out;
    QByteArray body = reply;
    // Both trailing bytes are bit-inverted, so 0x12 0x34 becomes 0xED 0xCB; a reply shorter than
    // two bytes goes out unchanged.
    if (faults.badCrc && body.size() >= 2) {
        body[body.size() - 2] =
            static_cast<char>(~static_cast<unsigned char>(body[body.size() - 2]));
        body[body.size() - 1] =
            static_cast<char>(~static_cast<unsigned char>(body[body.size() - 1]));
    }
    // Computed before the junk is appended, so the second half carries the reply's tail and all of
    // the trailing junk.
    const auto half = body.size() / 2; // split inside the reply itself, not its trailing junk
    if (faults.junkAfter)
        body.append(junkBytes());
    // A one-byte reply has half 0 and is written whole even when splitting is asked for.
    if (faults.splitReply && half > 0) {
        out.push_back({pause, body.left(half)});
        out.push_back({kFaultGapMs, body.mid(half)});
    } else {
        out.push_back({pause, body});
    }
    return out;
}

} // namespace mirelo::termsim
