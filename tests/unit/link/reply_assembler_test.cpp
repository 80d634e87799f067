/*
 * Feeds reply bytes to the two stream assemblers and to usbReply, and checks when each reaches a
 * verdict. TcpReplyAssembler takes one byte per push and SerialReplyAssembler one read chunk per
 * push. Both answer NeedMore until a frame is complete, then Done with reply() readable, or
 * Failed. The helpers build replies with buildReply for one fixed terminal id, so frames differ
 * only in code, return byte, data and checksum. usbReply instead inspects a whole fixed buffer at
 * once and returns an empty array for anything it rejects.
 */
#include "bytes_util.h"
#include "link/crc16.h"
#include "link/reply_assembler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mirelo::link;
using namespace mirelo::link::testing;

namespace {

const TerminalId kId{0x00, 0x00, 0x4E, 0x20};

QByteArray reply(std::uint8_t code, std::uint8_t ret = 0, const QByteArray& data = {}) {
    return buildReply(kId, code, ret, data);
}
QByteArray notice() {
    return reply(kNoticeReplyCode);
}
// Flips the lowest bit of the last byte, which is part of the checksum, so the frame fails its
// check.
QByteArray corrupt(QByteArray f) {
    f[f.size() - 1] = static_cast<char>(f[f.size() - 1] ^ 0x01);
    return f;
}
// A header that declares `length` data bytes (checksum never reached).
QByteArray header(std::size_t length) {
    QByteArray h = hex("A5 00 00 4E 20 C8 00");
    h.append(static_cast<char>(length >> 8));
    h.append(static_cast<char>(length & 0xFF));
    return h;
}

struct Outcome {
    Assembly state = Assembly::NeedMore;
    QByteArray reply;
    std::size_t consumed = 0; // bytes taken before a verdict
};

// Pushes byte by byte and stops at the first verdict, so consumed shows how far the assembler
// read; reply() is read only after Done.
Outcome feedTcp(const QByteArray& stream) {
    TcpReplyAssembler a;
    Outcome o;
    for (const char c : stream) {
        ++o.consumed;
        o.state = a.push(static_cast<std::uint8_t>(c));
        if (o.state != Assembly::NeedMore)
            break;
    }
    if (o.state == Assembly::Done)
        o.reply = a.reply();
    return o;
}

// Same as feedTcp, but each push is a whole chunk, so consumed counts chunks.
Outcome feedSerial(const std::vector<QByteArray>& chunks) {
    SerialReplyAssembler a;
    Outcome o;
    for (const auto& c : chunks) {
        ++o.consumed;
        o.state = a.push(bytes(c));
        if (o.state != Assembly::NeedMore)
            break;
    }
    if (o.state == Assembly::Done)
        o.reply = a.reply();
    return o;
}

} // namespace

TEST(TcpAssembly, Cases) {
    const QByteArray data = hex("01 02 03 04 05");
    const QByteArray withData = reply(0xC0, 0, data);
    struct Case {
        const char* name;
        QByteArray stream;
        Assembly state;
        QByteArray reply;
    };
    // Notices and bytes before a start byte are skipped, but a checksum failure fails at once even
    // when a good reply follows; an incomplete stream stays NeedMore and leaves the timeout to the
    // caller.
    const Case cases[] = {
        {"plain", modelReply(), Assembly::Done, modelReply()},
        {"junk before start byte", hex("00 FF 5A 11") + modelReply(), Assembly::Done, modelReply()},
        {"notice skipped, next frame taken", notice() + modelReply(), Assembly::Done, modelReply()},
        {"junk between notice and reply", notice() + hex("33 44") + withData, Assembly::Done,
         withData},
        {"refusal is still a reply", reply(0xC8, 1), Assembly::Done, reply(0xC8, 1)},
        {"bad checksum", corrupt(modelReply()) + modelReply(), Assembly::Failed, {}},
        {"bad checksum on a notice", corrupt(notice()) + modelReply(), Assembly::Failed, {}},
        {"declared length past the buffer",
         header(590) + QByteArray(600, 'x'),
         Assembly::Failed,
         {}},
        {"cut short", modelReply().left(10), Assembly::NeedMore, {}},
        {"only junk", hex("00 01 02"), Assembly::NeedMore, {}},
    };
    for (const auto& c : cases) {
        const auto o = feedTcp(c.stream);
        EXPECT_EQ(o.state, c.state) << c.name;
        EXPECT_EQ(o.reply, c.reply) << c.name;
    }
}

TEST(TcpAssembly, StopsAtTheEndOfTheReplyAndFailsOversizeAtOnce) {
    // Bytes after the reply stay unread for the next exchange.
    const auto o = feedTcp(modelReply() + hex("A5 A5 A5"));
    EXPECT_EQ(o.state, Assembly::Done);
    // 11 = 9 header bytes + 0 data bytes + 2 checksum bytes; the three trailing bytes are never
    // pushed.
    EXPECT_EQ(o.consumed, 11u);

    // A 589-byte reply is the largest that fits; one more data byte fails on the ninth byte.
    const QByteArray largest = reply(0xC0, 0, QByteArray(589, '\x5A'));
    EXPECT_EQ(feedTcp(largest).state, Assembly::Done);
    const auto over = feedTcp(header(590) + QByteArray(600, 'x'));
    EXPECT_EQ(over.state, Assembly::Failed);
    // The ninth byte completes the length field, so the size is judged before any data arrives.
    EXPECT_EQ(over.consumed, 9u);
}

TEST(SerialAssembly, Cases) {
    const QByteArray r = modelReply();
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        Assembly state;
    };
    // A chunk that does not begin with the start byte is dropped whole, even if a reply follows
    // inside it; a notice is skipped only when it is a chunk of its own; anything sharing a chunk
    // with the end of a frame fails; and 9 + 511 + 511 = 1031 chunk bytes run past the 600-byte
    // buffer.
    const Case cases[] = {
        {"one chunk", {r}, Assembly::Done},
        {"5 + 6 bytes", {r.left(5), r.mid(5)}, Assembly::Done},
        {"byte by byte", {r.left(1), r.mid(1, 3), r.mid(4, 5), r.mid(9)}, Assembly::Done},
        {"non-A5 chunk dropped whole", {hex("00 A5 11"), r}, Assembly::Done},
        {"junk in front of the reply drops it", {hex("00") + r}, Assembly::NeedMore},
        {"notice alone, then the reply", {notice(), r}, Assembly::Done},
        {"notice and reply in one chunk", {notice() + r}, Assembly::Failed},
        {"bytes after the reply in the same chunk", {r + hex("00")}, Assembly::Failed},
        {"bad checksum", {corrupt(r)}, Assembly::Failed},
        {"declared length past the buffer", {header(590)}, Assembly::Failed},
        {"chunks past the buffer",
         {header(589), QByteArray(511, 'x'), QByteArray(511, 'x')},
         Assembly::Failed},
        {"empty chunk", {QByteArray()}, Assembly::NeedMore},
    };
    for (const auto& c : cases) {
        const auto o = feedSerial(c.chunks);
        EXPECT_EQ(o.state, c.state) << c.name;
        // Failed and NeedMore leave no reply to compare.
        if (c.state == Assembly::Done) {
            EXPECT_EQ(o.reply, r) << c.name;
        }
    }
}

TEST(UsbReply, Cases) {
    // Pads a frame with zeros to the 600-byte buffer that a USB read hands over.
    auto buffer = [](const QByteArray& head) {
        QByteArray b(600, '\0');
        b.replace(0, head.size(), head);
        return b;
    };
    // The start byte is not examined on this link, though the checksum covers it.
    QByteArray otherStart = modelReply().left(9);
    // Changes the start byte and recomputes the checksum over the first nine bytes, appending it
    // low byte first, which gives a frame usbReply still accepts.
    otherStart[0] = 0x5A;
    const auto crc = crc16(reinterpret_cast<const std::uint8_t*>(otherStart.constData()), 9);
    otherStart.append(static_cast<char>(crc & 0xFF));
    otherStart.append(static_cast<char>(crc >> 8));
    QByteArray startChangedOnly = modelReply();
    // The same change without a new checksum, which must be rejected.
    startChangedOnly[0] = 0x5A;

    EXPECT_EQ(usbReply(bytes(buffer(modelReply()))), modelReply());
    EXPECT_EQ(usbReply(bytes(buffer(otherStart))), otherStart);
    EXPECT_TRUE(usbReply(bytes(buffer(startChangedOnly))).isEmpty());
    EXPECT_TRUE(usbReply(bytes(buffer(notice()))).isEmpty());
    EXPECT_TRUE(usbReply(bytes(buffer(corrupt(modelReply())))).isEmpty());
    EXPECT_TRUE(usbReply(bytes(buffer(header(590)))).isEmpty());
    const QByteArray largest = reply(0xC0, 0, QByteArray(589, '\x11'));
    // An exact 600-byte frame needs no padding.
    EXPECT_EQ(usbReply(bytes(largest)), largest);
}
