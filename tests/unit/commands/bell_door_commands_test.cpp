// Bell slots, door time periods and access groups: the bytes, the slot sequence of a list, and
// the routines against the simulator (lines, what reaches the terminal, a refused slot).
#include "commands/bell_door_commands.h"
#include "core/clock.h"
#include "session/recording_context.h"
#include "support/test_support.h"
#include "unit/commands/fake_transport.h"
#include "unit/commands/record_sim_transport.h"

#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::hexBytes;
using mirelo::testing::SimTerminal;

namespace {

const QString kCaption = QStringLiteral("1[Front door]");

// Bell i is set half an hour after bell i-1, starting at 06:00, and every bell gets day mask 62.
// For i = 3 the hour is 6 + 3/2 = 7 and the minute is 30, giving "07:30".
QVector<store::Bell> bellsAt(int count) {
    QVector<store::Bell> out;
    for (int i = 0; i < count; ++i)
        out.append({QStringLiteral("%1:%2")
                        .arg(6 + i / 2, 2, 10, QLatin1Char('0'))
                        .arg(i % 2 ? 30 : 0, 2, 10, QLatin1Char('0')),
                    62});
    return out;
}

TEST(BellTime, TypedTextsAndTheirLimits) {
    struct Case {
        const char* text;
        const char* parsed; // "" when refused
    };
    // A blank or underscore in the hour stands for a zero, so " 8:30" gives 08:30. An hour above
    // 23, a minute above 59, a blank in the minutes or a three-digit hour is refused, and a
    // refusal compares as an empty string.
    const Case cases[] = {
        {"08:30", "08:30"}, {" 8:30", "08:30"}, {"8:30", "08:30"}, {"_8:30", "08:30"},
        {"23:59", "23:59"}, {"00:00", "00:00"}, {"24:00", ""},     {"12:60", ""},
        {"99:99", ""},      {"12:3_", ""},      {" :  ", ""},      {"", ""},
        {"123:00", ""},     {"ab:cd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = commands::bellTimeOf(QString::fromLatin1(c.text));
        EXPECT_EQ(t ? commands::bellTimeText(*t) : QString(), QString::fromLatin1(c.parsed));
    }
}

// The slots a list is written with: its bells, then the slots up to the first one that was free
// when the list was read, cleared.
TEST(BellSlots, SequencesOfListsReadFromFilesOfOtherLengths) {
    struct Case {
        int bells;
        int firstFree; // of the file the dialog opened
        int sentBells;
        QVector<int> cleared;
    };
    // In these cases the cleared slots run from the slot after the last bell through the first
    // free slot, but never past slot 30. So 28 bells with first free 31 clear only 29 and 30, and
    // 3 bells with first free 3 clear nothing.
    const Case cases[] = {
        {3, 6, 3, {4, 5, 6}},   // file held five
        {3, 3, 3, {}},          // file held two
        {28, 31, 28, {29, 30}}, // file held thirty
        {0, 1, 0, {1}},         // no bells anywhere: slot 1 cleared only
        {30, 31, 30, {}},       // thirty and thirty: nothing to clear
        {30, 1, 30, {}},        // thirty added to an empty file
        {3, 4, 3, {4}},         // unchanged list of three
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bells << " bells, first free " << c.firstFree);
        const auto seq = commands::bellSlotSequence({bellsAt(c.bells), c.firstFree});
        ASSERT_TRUE(seq);
        ASSERT_EQ(seq->size(), c.sentBells + c.cleared.size());
        for (int i = 0; i < seq->size(); ++i) {
            const QByteArray& d = (*seq)[i];
            ASSERT_EQ(d.size(), 4);
            // Each data block starts with its slot number, counting from 1 across the bells and
            // the cleared slots alike.
            EXPECT_EQ(static_cast<quint8>(d[0]), i + 1);
            if (i < c.sentBells) {
                const auto t = commands::bellTimeOf(bellsAt(c.bells)[i].time);
                // A bell's block holds the slot, the hour, the minute and then the day mask 62
                // that bellsAt gives every bell. A cleared slot keeps only its number.
                EXPECT_EQ(d.mid(1), QByteArray(1, char(t->hour())) + char(t->minute()) + char(62));
            } else {
                EXPECT_EQ(d.mid(1), hexBytes("000000"));
            }
        }
    }
    // A time that is not one stops the list from being written at all.
    EXPECT_FALSE(commands::bellSlotSequence({{{"25:00", 2}}, 2}));
}

TEST(BellSlots, DataBytesAndDayMasks) {
    // Monday, Wednesday and Sunday.
    const int days = store::Monday | store::Wednesday | store::Sunday;
    EXPECT_EQ(days, 11);
    // Slot 7 at 08:05 with mask 11 gives 07 08 05 0B, one byte each.
    EXPECT_EQ(commands::bellSlotData(7, QTime(8, 5), days), hexBytes("0708050B"));
    // Slot 30 at 23:59 with mask 127 gives 1E 17 3B 7F.
    EXPECT_EQ(commands::bellSlotData(30, QTime(23, 59), 127), hexBytes("1E173B7F"));
    EXPECT_EQ(commands::clearedBellSlotData(1), hexBytes("01000000"));
}

TEST(DoorData, PeriodAndGroupBytes) {
    store::DoorPeriod p;
    p.number = 4;
    p.start.fill(QTime(0, 0));
    p.end.fill(QTime(23, 59, 59)); // seconds are not sent
    p.start[0] = QTime(8, 30);
    p.end[0] = QTime(17, 45);
    p.start[6] = QTime(10, 0, 30);
    p.end[6] = QTime(12, 15);
    // The block is the period number followed by four bytes per day: start hour, start minute, end
    // hour, end minute, Monday first. So 23:59:59 loses its seconds and becomes 17 3B.
    EXPECT_EQ(commands::doorPeriodData(p), hexBytes("04"
                                                    "081E112D" // Monday 08:30-17:45
                                                    "0000173B"
                                                    "0000173B"
                                                    "0000173B"
                                                    "0000173B"
                                                    "0000173B"
                                                    "0A000C0F")); // Sunday 10:00-12:15
    // A picker never set counts as midnight.
    store::DoorPeriod blank;
    blank.number = 32;
    // 0x20 is period 32, followed by 7 × 4 = 28 zero bytes.
    EXPECT_EQ(commands::doorPeriodData(blank), hexBytes("20") + QByteArray(28, '\0'));

    struct Case {
        store::DoorGroup group;
        const char* bytes;
    };
    // A group block is the group number followed by its four bytes as given. For example, group 16
    // with 32, 1, 0, 7 gives 10 20 01 00 07.
    const Case cases[] = {
        {{5, {3, 12, 0, 0}}, "05030C0000"},
        {{2, {0, 0, 0, 0}}, "0200000000"},
        {{16, {32, 1, 0, 7}}, "1020010007"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commands::doorGroupData(c.group), hexBytes(c.bytes)) << c.bytes;
}

// Fixture: an open TCP link to the simulator as terminal 20000, with the clock held at one fixed
// time for the whole test.
class BellDoorCommands : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(&clock);
        // The model is set before the link opens. In the model table, RK-C supports both bells and
        // groups.
        terminal->sim.editState([](termsim::TerminalState& s) { s.model = "RK-C"; });
        lnk = std::make_unique<link::Link>(&trace, link::LinkSettings{},
                                           mirelo::testing::simFactory(terminal));
        ctx.setLink(lnk.get());
        ctx.machine().Serial = 20000;
        ctx.machine().LinkKind = link::LinkTcp;
        ASSERT_TRUE(lnk->open(ctx.machine()));
    }
    void TearDown() override {
        lnk->close();
        setClock(nullptr);
    }
    const termsim::TerminalState& sim() const { return terminal->sim.state(); }

    ManualClock clock{QDateTime(QDate(2009, 3, 1), QTime(9, 15, 2))};
    std::shared_ptr<SimTerminal> terminal = std::make_shared<SimTerminal>();
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    std::unique_ptr<link::Link> lnk;
    session::RecordingContext ctx;
};

TEST_F(BellDoorCommands, ScheduleReplacesTheBellsAndClearsTheFreedSlots) {
    terminal->sim.editState([](termsim::TerminalState& s) {
        for (int i = 0; i < 5; ++i)
            s.bells[i] = {9, 0, 2};
        s.bells[6] = {7, 7, 7}; // beyond the first free slot: left alone
    });
    // On RS-485 each frame is followed by a pause, which the recording context counts, so six
    // frames give six pauses.
    ctx.machine().LinkKind = link::LinkRs485;
    // Slots 1 to 5 were taken when the list was read, so the first free slot is 6. Slots 1 to 3
    // get the new bells and slots 4, 5 and 6 are cleared; slot 7 (index 6) is never sent.
    ASSERT_TRUE(commands::SetBellSchedule(ctx, kCaption, 20000,
                                          {{{"08:00", 62}, {"12:30", 11}, {"17:45", 0}}, 6}));
    EXPECT_EQ(ctx.texts, QStringList{kCaption + "设置打铃时间成功"});
    EXPECT_EQ(terminal->framesOf(0x55).size(), 6);
    EXPECT_EQ(ctx.pauses.size(), 6);
    const termsim::SimBell expected[] = {{8, 0, 62}, {12, 30, 11}, {17, 45, 0}, {},
                                         {},         {},           {7, 7, 7}};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(sim().bells[i], expected[i]) << i;
}

TEST_F(BellDoorCommands, ARefusedSlotEndsTheScheduleWithItsLine) {
    // The reply to the second frame keeps the normal reply code 0xD5 (0x55 + 0x80) but carries
    // return code 1. The routine takes that as a refusal.
    terminal->spoil = [](int index, QByteArray& reply) {
        if (index == 1)
            reply = link::buildReply(link::TerminalId{0, 0, 0x4E, 0x20}, 0xD5, 1);
    };
    EXPECT_FALSE(commands::SetBellSchedule(ctx, kCaption, 20000,
                                           {{{"08:00", 62}, {"12:30", 62}, {"17:45", 62}}, 4}));
    EXPECT_EQ(ctx.texts, QStringList{kCaption + "设置打铃时间失败"});
    EXPECT_EQ(terminal->framesOf(0x55).size(), 2); // later slots are not sent
    // Only the first slot, sent before the refusal, reached the terminal.
    EXPECT_EQ(sim().bells[0], (termsim::SimBell{8, 0, 62}));

    // A model without bells refuses, as the terminal would.
    ctx.texts.clear();
    terminal->spoil = {};
    // In the model table K300 has no bells, so the simulator refuses the very first slot.
    terminal->sim.editState([](termsim::TerminalState& s) { s.model = "K300"; });
    EXPECT_FALSE(commands::SetBellSchedule(ctx, kCaption, 20000, {{{"06:00", 2}}, 2}));
    EXPECT_EQ(ctx.texts, QStringList{kCaption + "设置打铃时间失败"});
}

TEST_F(BellDoorCommands, PeriodAndGroupReachTheTerminalWithTheirLines) {
    store::DoorPeriod p;
    p.number = 3;
    p.start.fill(QTime(7, 0));
    p.end.fill(QTime(19, 30));
    ASSERT_TRUE(commands::SetDoorPeriod(ctx, kCaption, 20000, p));
    // Period 3 sits at index 2. Byte 0 is Monday's start hour, and byte 27, the last of 7 × 4, is
    // Sunday's end minute.
    EXPECT_EQ(sim().doorPeriods[2][0], 7);
    EXPECT_EQ(sim().doorPeriods[2][27], 30);
    ASSERT_TRUE(commands::SetDoorGroup(ctx, kCaption, 20000, {5, {3, 12, 0, 0}}));
    EXPECT_EQ(sim().doorGroups[3], (std::array<std::uint8_t, 4>{3, 12, 0, 0}));

    // RK-A supports bells but not groups, and the simulator refuses both the period and the group
    // for it.
    terminal->sim.editState([](termsim::TerminalState& s) { s.model = "RK-A"; });
    EXPECT_FALSE(commands::SetDoorPeriod(ctx, kCaption, 20000, p));
    EXPECT_FALSE(commands::SetDoorGroup(ctx, kCaption, 20000, {6, {1, 0, 0, 0}}));
    // Each routine adds exactly one line, success or failure, in the order of the calls.
    EXPECT_EQ(ctx.texts, (QStringList{kCaption + "设置开门时间段成功", kCaption + "设置组成功",
                                      kCaption + "设置开门时间段失败", kCaption + "设置组失败"}));
    // The refused group left its slot in the simulator empty.
    EXPECT_EQ(sim().doorGroups[4], (std::array<std::uint8_t, 4>{}));
}

} // namespace
