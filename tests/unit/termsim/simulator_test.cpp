// The protocol core: replies as bytes, state changes, frames the terminal must ignore.
#include "link/frame.h"
#include "support/test_support.h"
#include "termsim/lib/command_frame.h"
#include "termsim/lib/simulator.h"

#include <gtest/gtest.h>

using namespace mirelo::termsim;
namespace ml = mirelo::link;

namespace {

// Each pair of hex digits becomes one byte, so expected frames can be written as they would appear
// on the wire.
QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// The default serial 20000 is the one a default TerminalState carries, as the last check of
// ControlCommandsChangeTheState shows, so these frames are answered even when identifiers are
// checked.
QByteArray command(std::uint8_t code, const QByteArray& data = {}, std::int64_t serial = 20000) {
    return ml::buildCommand(serial, code,
                            {reinterpret_cast<const std::uint8_t*>(data.constData()),
                             static_cast<std::size_t>(data.size())});
}

struct SimulatorTest : ::testing::Test {
    // A fixed host time, so clock offsets can be checked to the second.
    QDateTime hostNow{QDate(2009, 3, 1), QTime(9, 0, 0)};
    Simulator sim{TerminalState{}};
    SimulatorTest() {
        // The lambda captures this, so each call reads hostNow as it stands at that moment, not a
        // value copied here.
        sim.setHostClock([this] { return hostNow; });
    }
};

} // namespace

TEST_F(SimulatorTest, ModelReplyCarriesEightZeroPaddedBytes) {
    EXPECT_EQ(sim.handle(hex("a500004e204800008279")),
              hex("a500004e20c80000084b33303000000000e505"));
}

TEST_F(SimulatorTest, LongModelNameIsCutToEightCharacters) {
    sim.editState([](TerminalState& s) { s.model = QStringLiteral("RK-C100N-X"); });
    // Only the first eight of the ten characters reach the reply data.
    EXPECT_EQ(ml::replyData(sim.handle(command(0x48))), QByteArray("RK-C100N"));
}

TEST_F(SimulatorTest, CountsAreSixBigEndian24BitNumbers) {
    sim.editState([](TerminalState& s) {
        s.users = 3;
        s.fingerprints = 0x000102;
        s.cards = 0x0A0000;
        s.records.resize(5);
        s.newRecordIndex = 3;
    });
    // Five records with newRecordIndex 3 leave 5 - 3 = 2 new ones. The card count 0x0A0000 checks
    // that the highest of the three bytes goes first.
    EXPECT_EQ(sim.handle(command(0x3C)), hex("a500004e20bc000012000003000102000000"
                                             "0a0000000005000002"
                                             "15f0"));
}

TEST_F(SimulatorTest, CountsAboveTwentyFourBitsAreCapped) {
    sim.editState([](TerminalState& s) { s.users = 0x1234567; });
    // 0x1234567 needs more than 24 bits, so the first count saturates at 0xFFFFFF rather than
    // losing its top bits.
    EXPECT_EQ(ml::replyData(sim.handle(command(0x3C))).left(3), hex("ffffff"));
}

TEST_F(SimulatorTest, SetClockKeepsTheOffsetFromHostTime) {
    // 2009-03-01 09:15:02 sent while the host says 09:00:00.
    EXPECT_EQ(sim.handle(hex("a500004e203900060903010"
                             "90f025daa")),
              hex("a500004e20b9000000f3cc"));
    // Sent 09:15:02 against host 09:00:00 gives 15 * 60 + 2 = 902 seconds.
    EXPECT_EQ(sim.state().clockOffsetSecs, 15 * 60 + 2);
    // The offset rides on the host clock: 09:01:00 plus 902 seconds is 09:16:02.
    EXPECT_EQ(sim.state().terminalNow(hostNow.addSecs(60)),
              QDateTime(QDate(2009, 3, 1), QTime(9, 16, 2)));
}

TEST_F(SimulatorTest, ImpossibleClockIsRefusedAndChangesNothing) {
    // The data holds the year after 2000, then month, day, hour, minute and second, as in the
    // comment of the previous test. Each case breaks one field: month 13, 30 February, hour 24 and
    // minute 60.
    for (const char* data : {"090d01090f02", "09021e090f02", "090301180000", "090301093c00"})
        EXPECT_EQ(sim.handle(command(0x39, hex(data))), hex("a500004e20b90100002f96")) << data;
    // None of the four refusals moved the offset from its initial 0.
    EXPECT_EQ(sim.state().clockOffsetSecs, 0);
}

TEST_F(SimulatorTest, ControlCommandsChangeTheState) {
    sim.editState([](TerminalState& s) {
        s.users = 4;
        s.fingerprints = 7;
        s.passwords = 1;
        s.cards = 2;
        s.admins = 2;
        s.records.resize(3);
        s.newRecordIndex = 1;
        s.clockOffsetSecs = 30;
    });
    // Each accepted 0x5E adds one to doorOpenings.
    EXPECT_TRUE(ml::replyAccepted(sim.handle(command(0x5E)), 0x5E));
    EXPECT_TRUE(ml::replyAccepted(sim.handle(command(0x5E)), 0x5E));
    EXPECT_EQ(sim.state().doorOpenings, 2u);

    // 0x3D resets only the admin count; the user count of 4 is untouched.
    EXPECT_TRUE(ml::replyAccepted(sim.handle(command(0x3D)), 0x3D));
    EXPECT_EQ(sim.state().admins, 0u);
    EXPECT_EQ(sim.state().users, 4u);

    // 0x4F empties the counts, the records and the new-record range.
    EXPECT_TRUE(ml::replyAccepted(sim.handle(command(0x4F)), 0x4F));
    const auto& s = sim.state();
    EXPECT_EQ(s.users + s.fingerprints + s.passwords + s.cards, 0u);
    EXPECT_TRUE(s.records.empty());
    EXPECT_EQ(s.newRecordCount(), 0u);
    EXPECT_EQ(s.clockOffsetSecs, 30); // identity and clock survive
    EXPECT_EQ(s.serial, 20000);
}

TEST_F(SimulatorTest, CommandsItCannotServeGetReturnCodeOne) {
    struct Case {
        const char* what;
        QByteArray frame;
        std::uint8_t replyCode;
    };
    // Each reply code is the command code with its top bit set; 0x48 gives 0xC8, for example.
    const Case cases[] = {
        {"unknown code", command(0x60), 0xE0},
        {"known code without a handler here", command(0x59, hex("00")), 0xD9},
        {"known code the model lacks", command(0x3A), 0xBA},
        {"data on a command that takes none", command(0x48, hex("00")), 0xC8},
        {"short clock data", command(0x39, hex("0903010910")), 0xB9},
    };
    for (const auto& c : cases) {
        const QByteArray r = sim.handle(c.frame);
        // A refusal is still a well-formed reply frame; only its return code marks it.
        ASSERT_EQ(ml::classifyReply({reinterpret_cast<const std::uint8_t*>(r.constData()),
                                     static_cast<std::size_t>(r.size())}),
                  ml::ReplyVerdict::Valid)
            << c.what;
        // Byte 5 holds the reply code and byte 6 the return code. A refusal carries no data, hence
        // 11 bytes in all.
        EXPECT_EQ(static_cast<std::uint8_t>(r[5]), c.replyCode) << c.what;
        EXPECT_EQ(static_cast<std::uint8_t>(r[6]), 1) << c.what;
        EXPECT_EQ(r.size(), 11) << c.what;
    }
}

TEST_F(SimulatorTest, ParameterBlocksAndStatusListAreKeptAsWritten) {
    // Bytes 8-15 of the basic block (the firmware text stays); the whole advanced block.
    ASSERT_EQ(static_cast<std::uint8_t>(sim.handle(command(0x31, hex("0000000AFF00FF21FFFF")))[6]),
              0);
    // Only the first eight written bytes are kept; the trailing FFFF is not stored.
    EXPECT_EQ(sim.state().basicParams, hex("56322E38000000000000000AFF00FF21"));
    ASSERT_EQ(static_cast<std::uint8_t>(
                  sim.handle(command(0x33, hex("020102000000000F001388FAFFFFFF")))[6]),
              0);
    // The advanced block holds 12 bytes, so the three trailing FF bytes of the write are dropped.
    EXPECT_EQ(sim.state().advancedParams, hex("020102000000000F001388FA"));
    // A status list may use 16 entries at most.
    QByteArray list(161, '\0');
    // The first byte is the entry count, checked against the limit of 16.
    list[0] = 17;
    EXPECT_EQ(static_cast<std::uint8_t>(sim.handle(command(0x71, list))[6]), 1);
    list[0] = 16;
    EXPECT_EQ(static_cast<std::uint8_t>(sim.handle(command(0x71, list))[6]), 0);
    EXPECT_EQ(sim.state().statusList, list);
}

TEST_F(SimulatorTest, RefusedCommandFailsWithoutTouchingTheState) {
    // handle's second argument names a command code to refuse. 0x5E gets return code 1 and opens
    // nothing, while 0x48 in the same call form is still served.
    EXPECT_EQ(sim.handle(command(0x5E), 0x5E), hex("a500004e20de010000ea58"));
    EXPECT_EQ(sim.state().doorOpenings, 0u);
    EXPECT_TRUE(ml::replyAccepted(sim.handle(command(0x48), 0x5E), 0x48));
}

TEST_F(SimulatorTest, MalformedFramesGetNoReply) {
    QByteArray badCrc = command(0x48);
    // Flips the lowest bit of the last byte of the ten-byte frame, so its check value no longer
    // matches.
    badCrc[9] = static_cast<char>(badCrc[9] ^ 0x01);
    QByteArray badStart = command(0x48);
    // Any start byte but the expected one makes the frame unreadable.
    badStart[0] = 0x5A;
    const QByteArray cases[] = {
        badCrc,
        badStart,
        command(0x48).left(9),               // cut short
        command(0x48) + QByteArray(1, '\0'), // one byte too many
        hex("a500004e20"),                   // header only
    };
    for (const auto& f : cases)
        EXPECT_TRUE(sim.handle(f).isEmpty()) << f.toHex(' ').constData();
}

TEST_F(SimulatorTest, StrictIdentifierIgnoresFramesForOtherTerminals) {
    // 20001 is not the state's serial 20000; identifiers are not checked unless asked.
    EXPECT_FALSE(sim.handle(command(0x48, {}, 20001)).isEmpty()); // answers anyone by default
    sim.setCheckIdentifier(true);
    EXPECT_TRUE(sim.handle(command(0x48, {}, 20001)).isEmpty());
    EXPECT_FALSE(sim.handle(command(0x48, {}, 20000)).isEmpty());
}

// A state file path is given, so each handled command can be checked against what loadState reads
// back.
TEST(SimulatorState, EveryChangeIsWrittenToTheStateFile) {
    const QString file = mirelo::testing::makeTempDir() + QStringLiteral("state.json");
    Simulator sim(TerminalState{}, file);
    sim.handle(command(0x5E));
    TerminalState onDisk;
    ASSERT_TRUE(loadState(file, onDisk));
    EXPECT_EQ(onDisk.doorOpenings, 1u);
    sim.handle(command(0x48)); // a read changes nothing and need not be saved, but must not harm
    ASSERT_TRUE(loadState(file, onDisk));
    // After a read, the file still equals the whole in-memory state.
    EXPECT_EQ(onDisk, sim.state());
}

// Bell slots, door periods and groups: kept when the model has the feature and the values make
// sense, refused with return code 1 otherwise.
TEST_F(SimulatorTest, BellsPeriodsAndGroupsFollowTheModelRuleAndRefuseNonsense) {
    // Gives the return code byte of the reply, or -1 when the reply is shorter than seven bytes,
    // as for an ignored frame.
    const auto returnCode = [&](std::uint8_t code, const char* data) {
        const QByteArray r = sim.handle(command(code, hex(data)));
        return r.size() > 6 ? static_cast<int>(static_cast<std::uint8_t>(r[6])) : -1;
    };
    // Period number 2 followed by seven 4-byte day entries, 29 bytes in all. It is stored at
    // doorPeriods[1], with its last byte 0x0F at index 27.
    const QByteArray period = hex("02"
                                  "081E112D"
                                  "00000000"
                                  "00000000"
                                  "00000000"
                                  "00000000"
                                  "00000000"
                                  "0A000C0F");
    const struct {
        const char* model;
        bool bells;
        bool doors;
    } models[] = {{"K300", false, false},
                  {"RK-A", true, false},
                  {"xRK-B", true, true},
                  {"RK-CN", true, true}};
    for (const auto& m : models) {
        SCOPED_TRACE(m.model);
        sim.editState([&](TerminalState& s) {
            // A fresh state for each model, so values kept for one model cannot satisfy the checks
            // of the next.
            s = TerminalState{};
            s.model = m.model;
        });
        // Slot 0x1E is 30, kept at bells[29] as 23, 59 and 127.
        EXPECT_EQ(returnCode(0x55, "1E173B7F"), m.bells ? 0 : 1);
        EXPECT_EQ(returnCode(0x51, period.toHex().constData()), m.doors ? 0 : 1);
        // Group 5 with bytes 3, 12, 0, 0 is stored at doorGroups[3].
        EXPECT_EQ(returnCode(0x53, "05030C0000"), m.doors ? 0 : 1);
        const TerminalState& s = sim.state();
        EXPECT_EQ(s.bells[29], (m.bells ? SimBell{23, 59, 127} : SimBell{}));
        EXPECT_EQ(s.doorPeriods[1][0], m.doors ? 8 : 0);
        EXPECT_EQ(s.doorPeriods[1][27], m.doors ? 15 : 0);
        EXPECT_EQ(s.doorGroups[3], (m.doors ? std::array<std::uint8_t, 4>{3, 12, 0, 0}
                                            : std::array<std::uint8_t, 4>{}));
    }
    // RK-C from here: values out of range.
    for (const char* bell : {"00080000", "1F080000", "01180000", "01003C00"})
        EXPECT_EQ(returnCode(0x55, bell), 1) << bell;
    // Slot 1 at 00:00 is accepted, while the loop above refuses slot 0, slot 31, hour 24 and
    // minute 60.
    EXPECT_EQ(returnCode(0x55, "0100007F"), 0);
    QByteArray bad = period;
    // Period number 33 is refused.
    bad[0] = 33;
    EXPECT_EQ(returnCode(0x51, bad.toHex().constData()), 1);
    bad = period;
    bad[5] = 24; // Tuesday's start hour
    EXPECT_EQ(returnCode(0x51, bad.toHex().constData()), 1);
    // Group 1, group 17 and a second byte of 0x21 are refused; group 16 with 0x20 is accepted.
    for (const char* group : {"0101000000", "1101000000", "0521000000"})
        EXPECT_EQ(returnCode(0x53, group), 1) << group;
    EXPECT_EQ(returnCode(0x53, "1020000000"), 0);
}
