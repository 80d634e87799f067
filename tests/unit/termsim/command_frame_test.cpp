// Cutting command frames out of a byte stream however it is chunked.
#include "link/frame.h"
#include "termsim/lib/command_frame.h"

#include <gtest/gtest.h>

using namespace mirelo::termsim;

namespace {
// Two complete frames used to build test streams; the parse test below shows kClock's terminal id,
// command 0x39 and data.
const QByteArray kModel = QByteArray::fromHex("a500004e204800008279");
const QByteArray kClock = QByteArray::fromHex("a500004e2039000609030109"
                                              "0f025daa");

// Feeds the stream in slices of piece bytes, the last one possibly shorter, and collects frames
// from every call. A frame split across calls must therefore still come out exactly once.
std::vector<QByteArray> feedInPieces(FrameAssembler& a, const QByteArray& stream, int piece) {
    std::vector<QByteArray> out;
    for (qsizetype i = 0; i < stream.size(); i += piece)
        for (auto& f : a.feed(stream.mid(i, piece)))
            out.push_back(f);
    return out;
}
} // namespace

TEST(CommandFrame, ParsesTheParts) {
    const auto f = parseCommandFrame(kClock);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->id, (mirelo::link::TerminalId{0x00, 0x00, 0x4E, 0x20}));
    EXPECT_EQ(f->command, 0x39);
    EXPECT_EQ(f->data, QByteArray::fromHex("0903010"
                                           "90f02"));
}

TEST(FrameAssembler, AnyChunkingGivesTheSameFrames) {
    const QByteArray stream = kModel + kClock + kModel;
    // Piece sizes from 1 to 64 cut the frames at many different offsets; after the last frame the
    // assembler must hold nothing.
    for (int piece : {1, 2, 3, 5, 7, 11, 64}) {
        FrameAssembler a;
        const auto frames = feedInPieces(a, stream, piece);
        ASSERT_EQ(frames.size(), 3u) << piece;
        EXPECT_EQ(frames[0], kModel);
        EXPECT_EQ(frames[1], kClock);
        EXPECT_EQ(frames[2], kModel);
        EXPECT_FALSE(a.holding());
    }
}

TEST(FrameAssembler, NoiseIsSkippedWithoutLosingTheFrameBehindIt) {
    struct Case {
        const char* what;
        QByteArray noise;
    };
    QByteArray corrupted = kModel;
    corrupted[8] = static_cast<char>(corrupted[8] ^ 0xFF);
    // Each kind of noise comes before a good frame. The assembler must drop the noise, count the
    // dropped bytes and still deliver kClock whole.
    const Case cases[] = {
        {"bytes before the start", QByteArray::fromHex("00ff5a13")},
        {"a stray start byte", QByteArray::fromHex("a5")},
        {"a stray start byte claiming a long frame", QByteArray::fromHex("a5000000004001ff")},
        {"an impossible length", QByteArray::fromHex("a50000000048ffff")},
        {"a frame with a broken checksum", corrupted},
    };
    for (const auto& c : cases) {
        FrameAssembler a;
        const auto frames = a.feed(c.noise + kClock);
        ASSERT_EQ(frames.size(), 1u) << c.what;
        EXPECT_EQ(frames[0], kClock) << c.what;
        EXPECT_GT(a.discardedBytes(), 0) << c.what;
    }
}

TEST(FrameAssembler, PartialFrameWaitsForTheRest) {
    FrameAssembler a;
    // Nine bytes are not a whole frame, so nothing is returned and the bytes are kept until the
    // rest arrives.
    EXPECT_TRUE(a.feed(kClock.left(9)).empty());
    EXPECT_TRUE(a.holding());
    const auto frames = a.feed(kClock.mid(9));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], kClock);
}
