// The terminal register and the rules of the terminal dialog, on both database engines.
#include "ops/terminal_registry.h"
#include "store/schema.h"
#include "support/db_fixture.h"

using namespace mirelo;
using mirelo::testing::DbTest;
using ops::FormField;
using ops::SaveOutcome;
using ops::TerminalForm;

namespace {

// Builds a dialog form from its number, machine number (serial) and name, with link mode 1 and a
// dotted address unless given. Every other field keeps TerminalForm's default, so tests that need
// a change rather than an add set `adding` to false themselves.
TerminalForm form(const QString& number, const QString& serial, const QString& name,
                  int linkMode = 1, const QString& address = "10.0.0.1") {
    TerminalForm f;
    f.number = number;
    f.serial = serial;
    f.name = name;
    f.linkMode = linkMode;
    f.address = address;
    return f;
}

// Collects each item's SubNumber column in list order, so one comparison checks both which
// terminals are listed and the order they come in.
QStringList numbers(const QVector<ops::TerminalItem>& items) {
    QStringList out;
    for (const auto& it : items)
        out << it.subItems[ops::SubNumber];
    return out;
}

// Runs once for each engine from dbEngines(). Every test gets an upgraded schema and a fresh
// TerminalRegistry on that database.
class Registry : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // When the base set-up failed or skipped the engine, the schema and the registry are not
        // built; gtest then does not run the test body, so the null `reg` is never used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The schema must be upgraded before the registry is built, so that its tables exist when
        // it first reads them.
        store::upgradeSchema(db());
        reg = std::make_unique<ops::TerminalRegistry>(db());
    }
    void TearDown() override {
        // The registry is destroyed before the base tear-down runs, so it no longer holds the
        // database when the fixture releases it.
        reg.reset();
        DbTest::TearDown();
    }

    // A failed ASSERT here returns only from this helper; the calling test goes on. The message
    // printed on failure is the registry's error text.
    void add(const TerminalForm& f) {
        const ops::SaveResult r = reg->save(f);
        ASSERT_EQ(r.outcome, SaveOutcome::Saved) << r.error.toStdString();
    }

    // Counts the register's change notices from now on.
    std::shared_ptr<int> changes() {
        // The counter is shared between the lambda and the caller, so it stays alive after this
        // call returns. The connection has no context object, so it lasts as long as `reg`.
        auto n = std::make_shared<int>(0);
        QObject::connect(reg.get(), &ops::TerminalRegistry::changed, [n] { ++*n; });
        return n;
    }

    std::unique_ptr<ops::TerminalRegistry> reg;
};

// The list is ordered as text, so "10" sorts between "1" and "2" and the last row is "9". The
// proposal is therefore 9 + 1 = "10", which is already taken, and saving it must be refused and
// write nothing.
TEST_P(Registry, NumbersAreOrderedAsTextSoTheTenthProposalClashes) {
    EXPECT_EQ(reg->proposeNewTerminal().number, "1"); // empty register
    for (int n = 1; n <= 10; ++n) {
        TerminalForm f = form(QString::number(n), QString::number(20000 + n), "T");
        // Only terminal 9 gets group 3, so a proposed floorId of 3 shows that the proposal was
        // taken from the row that is last in text order.
        f.floorId = n == 9 ? 3 : 0;
        add(f);
    }
    const QVector<ops::TerminalItem> items = reg->FillTerminalList();
    EXPECT_EQ(numbers(items), (QStringList{"1", "10", "2", "3", "4", "5", "6", "7", "8", "9"}));

    // The last row in text order is 9: its number + 1 and its group are proposed.
    const ops::AddProposal p = reg->proposeNewTerminal();
    EXPECT_EQ(p.number, "10");
    EXPECT_EQ(p.floorId, 3);
    // The form uses "10" as number, serial and name. The serial does not clash with 20001..20010,
    // so the duplicate found is the number, and the focus goes to Number.
    const ops::SaveResult r = reg->save(form(p.number, p.number, p.number));
    EXPECT_EQ(r.outcome, SaveOutcome::Duplicate);
    EXPECT_EQ(r.message, "机器编号或机器序号已经存在！");
    EXPECT_EQ(r.focus, FormField::Number);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FingerClient"), 10);

    // A last number that is not a number gives "1" and the first group.
    exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName, FloorID) "
         "VALUES ('A1', '9', 'x', 4)");
    EXPECT_EQ(reg->proposeNewTerminal().number, "1");
    EXPECT_EQ(reg->proposeNewTerminal().floorId, 0);
}

// Reads rows inserted straight into the table: Gate has RecStatus 2 and FloorID 1 and no Baudrate,
// while Hall is on RS-485 with Baudrate '1'.
TEST_P(Registry, StartUpAndGroupItemsCarryTheRowAndTheirMarks) {
    exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName, LinkMode, IPaddress, "
         "RecStatus, FloorID) VALUES ('1', '20000', 'Gate', 1, '10.1.1.1', 2, 1)");
    exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName, LinkMode, IPaddress, "
         "Baudrate, FloorID) VALUES ('2', '20001', 'Hall', 2, '3', '1', 0)");

    const QVector<ops::TerminalItem> start = reg->FillTerminalList();
    ASSERT_EQ(start.size(), 2);
    const ops::TerminalItem& gate = start[0];
    EXPECT_TRUE(gate.checked);
    EXPECT_EQ(gate.caption, "1[Gate]");
    EXPECT_EQ(gate.subItems, (QStringList{"1", "Gate", "20000", "1", "10.1.1.1", "0", "5", "2", "1",
                                          ""})); // empty Baudrate reads "5"
    // In the start-up list Gate's image is 1, while the same row in a group refill below has image
    // 0.
    EXPECT_EQ(gate.image, 1);
    EXPECT_EQ(start[1].subItems[ops::SubBaud], "1");

    // Node 2 is FloorID 1; every item of a group refill shows as answered.
    const QVector<ops::TerminalItem> group = reg->groupItems(2);
    ASSERT_EQ(numbers(group), QStringList{"1"});
    EXPECT_EQ(group[0].subItems[ops::SubAnswered], "1");
    EXPECT_EQ(group[0].image, 0);
    // groupItems(0) returns every row in text order. Groups 5 and 6 match neither row, so they
    // give empty lists.
    EXPECT_EQ(numbers(reg->groupItems(0)), (QStringList{"1", "2"}));
    EXPECT_TRUE(reg->groupItems(5).isEmpty());
    EXPECT_TRUE(reg->groupItems(6).isEmpty());
}

// Three adds, one per link mode, each followed by the stored columns. USB drops the typed address
// and stores Baudrate "5". Network stores the address as typed and no Baudrate. RS-485 stores the
// port and Baudrate "1". Every row gets MachineType 2010.
TEST_P(Registry, AddWritesTheLinkFieldsOfEachMode) {
    const auto changed = changes();
    TerminalForm usb = form("1", "101", "Usb", 0, "ignored");
    usb.recStatus = 2;
    usb.floorId = 4;
    add(usb);
    add(form("2", "102", "Net", 1, "192.168.1.20:5011"));
    add(form("3", "103", "Bus", 2, "4"));
    // Each successful add sends exactly one change notice.
    EXPECT_EQ(*changed, 3);

    // All columns are read as strings, so integer and text columns compare the same way on both
    // engines.
    struct Row {
        QString number, linkMode, address, baud, recStatus, floor, type;
    };
    QVector<Row> rows;
    for (const QSqlRecord& r :
         store::selectRows(db(), "SELECT ClientNumber, LinkMode, IPaddress, Baudrate, RecStatus, "
                                 "FloorID, MachineType FROM FingerClient ORDER BY ClientNumber"))
        rows.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                     r.value(3).toString(), r.value(4).toString(), r.value(5).toString(),
                     r.value(6).toString()});
    ASSERT_EQ(rows.size(), 3);
    // Row has no operator==, so the rows are compared field by field.
    auto same = [](const Row& a, const Row& b) {
        return a.number == b.number && a.linkMode == b.linkMode && a.address == b.address &&
               a.baud == b.baud && a.recStatus == b.recStatus && a.floor == b.floor &&
               a.type == b.type;
    };
    EXPECT_TRUE(same(rows[0], {"1", "0", "", "5", "2", "4", "2010"}));
    EXPECT_TRUE(same(rows[1], {"2", "1", "192.168.1.20:5011", "", "0", "0", "2010"}));
    EXPECT_TRUE(same(rows[2], {"3", "2", "4", "1", "0", "0", "2010"}));

    // The item added to the list shows the row as stored.
    const ops::SaveResult r = reg->save(form("4", "104", "Next", 1, "10.0.0.4"));
    ASSERT_EQ(r.outcome, SaveOutcome::Saved);
    // The list item is built from the record that save() returned, so its columns mirror the
    // stored row. Here Baudrate is empty because the link is network.
    const ops::TerminalItem it = ops::addedItem(r.record);
    EXPECT_TRUE(it.checked);
    EXPECT_EQ(it.caption, "4[Next]");
    EXPECT_EQ(it.subItems,
              (QStringList{"4", "Next", "104", "1", "10.0.0.4", "0", "", "0", "0", ""}));
    EXPECT_EQ(it.image, 1);
}

// No database is needed here. For mode 1, a host name or four-part IPv4 address is accepted, with
// an optional port in 1..65535 and surrounding spaces. For mode 2, a port number or an existing
// device path is accepted. Mode 0 accepts an empty address.
TEST(TerminalAddress, HostsPortsAndSerialPorts) {
    for (const char* ok :
         {"10.0.0.1", "192.168.1.201:5005", "gate-2.example.com:1", "gate:65535", " 10.0.0.1 "})
        EXPECT_TRUE(ops::addressProblem(1, ok).isEmpty()) << ok;
    for (const char* bad :
         {"", "10.0.0.1:", ":5005", "10.0.0.256", "1.2.3", "gate:+5", "a b", "-gate", "fe80::1"})
        EXPECT_FALSE(ops::addressProblem(1, bad).isEmpty()) << bad;
    EXPECT_TRUE(ops::addressProblem(2, "3").isEmpty());
    EXPECT_TRUE(ops::addressProblem(2, "/dev/null").isEmpty()); // an existing device path
    EXPECT_FALSE(ops::addressProblem(2, "").isEmpty());
    EXPECT_TRUE(ops::addressProblem(0, "").isEmpty()); // USB has no address
}

TEST_P(Registry, RefusedSavesWriteNothing) {
    add(form("1", "101", "Gate"));
    add(form("2", "102", "Hall"));
    // Counting starts after the two good adds, so only the refused saves below could raise it, and
    // each of them must leave it at 0.
    const auto changed = changes();

    struct Case {
        const char* what;
        TerminalForm f;
        SaveOutcome outcome;
        FormField focus;
    };
    // A change of terminal 1 to the machine number already held by terminal 2. Unlike the
    // duplicate adds, this refusal puts the focus on Serial.
    TerminalForm toOther = form("1", "102", "Gate");
    toOther.adding = false;
    const Case cases[] = {
        {"no number", form("", "9", "x"), SaveOutcome::Incomplete, FormField::Number},
        {"no machine number", form("9", "", "x"), SaveOutcome::Incomplete, FormField::Number},
        {"no name", form("9", "9", ""), SaveOutcome::Incomplete, FormField::Number},
        {"number taken", form("2", "999", "x"), SaveOutcome::Duplicate, FormField::Number},
        {"machine number taken", form("9", "101", "x"), SaveOutcome::Duplicate, FormField::Number},
        {"change to another's machine number", toOther, SaveOutcome::Duplicate, FormField::Serial},
        {"no network address", form("9", "9", "x", 1, ""), SaveOutcome::BadAddress,
         FormField::Address},
        {"text after the port", form("9", "9", "x", 1, "127.0.0.1:5611not an address:99999"),
         SaveOutcome::BadAddress, FormField::Address},
        {"port 0", form("9", "9", "x", 1, "10.0.0.9:0"), SaveOutcome::BadAddress,
         FormField::Address},
        {"port above 65535", form("9", "9", "x", 1, "gate.example:65536"), SaveOutcome::BadAddress,
         FormField::Address},
        {"five numbers", form("9", "9", "x", 1, "10.0.0.9.1"), SaveOutcome::BadAddress,
         FormField::Address},
        {"no such device", form("9", "9", "x", 2, "/dev/no-such-port"), SaveOutcome::BadAddress,
         FormField::Address},
        {"COM 0", form("9", "9", "x", 2, "0"), SaveOutcome::BadAddress, FormField::Address},
    };
    // SCOPED_TRACE adds the case name to every failure inside the loop body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ops::SaveResult r = reg->save(c.f);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.focus, c.focus);
        // No refusal closes the dialog, so the user can correct the field that has the focus.
        EXPECT_FALSE(r.closeDialog());
        // Address messages are only checked by their prefix, which is chosen by link mode: mode 1
        // versus every other mode.
        if (c.outcome == SaveOutcome::BadAddress)
            EXPECT_TRUE(r.message.startsWith(c.f.linkMode == 1 ? "网络地址无效" : "RS485 端口无效"))
                << r.message.toStdString();
        else
            EXPECT_EQ(r.message, c.outcome == SaveOutcome::Incomplete
                                     ? "终端信息输入不完整！"
                                     : "机器编号或机器序号已经存在！");
    }
    EXPECT_EQ(*changed, 0);
    // Both machine numbers are unchanged, so the refused change of terminal 1 did not overwrite
    // its row.
    EXPECT_EQ(column("SELECT Clientid FROM FingerClient ORDER BY ClientNumber"),
              (QVariantList{"101", "102"}));
}

TEST_P(Registry, ChangeKeepsTheNumberAndTheStoredRs485Port) {
    add(form("1", "101", "Gate"));
    // The RS-485 row is inserted directly. It sorts after "1", so it becomes items[1].
    exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName, LinkMode, IPaddress, "
         "Baudrate, FloorID, RecStatus) VALUES ('7', '107', 'Bus', 2, '3', '1', 2, 1)");
    QVector<ops::TerminalItem> items = reg->FillTerminalList();
    ASSERT_EQ(items.size(), 2);
    ops::TerminalItem bus = items[1];
    // A mark and a cached model are set on the item, so the check after applyChangedRecord can
    // show that they survive the update.
    bus.subItems[ops::SubAnswered] = "1";
    bus.subItems[ops::SubModel] = "RK-C";

    // Saved unchanged: mode 2 and its port stay although the dialog cannot choose RS-485,
    // and the machine number may stay its own.
    TerminalForm f = ops::formForItem(bus);
    EXPECT_FALSE(f.adding);
    EXPECT_EQ(f.linkMode, 2);
    EXPECT_EQ(f.address, "3");
    EXPECT_EQ(f.floorId, 2);
    EXPECT_EQ(f.recStatus, 1);
    f.name = "Bus 2";
    const ops::SaveResult r = reg->save(f);
    ASSERT_EQ(r.outcome, SaveOutcome::Saved) << r.error.toStdString();
    // The record returned by save() carries the stored Baudrate "1" along with mode 2 and port
    // "3".
    EXPECT_EQ(r.record.linkMode, 2);
    EXPECT_EQ(r.record.address, "3");
    EXPECT_EQ(r.record.baudrate, "1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM FingerClient WHERE ClientNumber='7' AND "
                    "ClientName='Bus 2' AND MachineType=2010"),
              1);

    // Only the columns that come from the record change; the caption becomes "7[Bus 2]".
    ops::applyChangedRecord(bus, r.record);
    EXPECT_EQ(bus.caption, "7[Bus 2]");
    EXPECT_EQ(bus.subItems[ops::SubAnswered], "1"); // marks and model cache stay
    EXPECT_EQ(bus.subItems[ops::SubModel], "RK-C");

    // Switching to USB keeps the stored address; back to network restores a dotted one only.
    TerminalForm usb = ops::formForItem(items[0]);
    usb.linkMode = 0;
    ASSERT_EQ(reg->save(usb).outcome, SaveOutcome::Saved);
    EXPECT_EQ(reg->storedNetworkAddress("1"), "10.0.0.1");
    EXPECT_EQ(reg->storedNetworkAddress("7"), "");
    EXPECT_EQ(reg->storedNetworkAddress("99"), "");

    // A terminal deleted meanwhile (another workstation) is not recreated by a change.
    exec("DELETE FROM FingerClient WHERE ClientNumber='1'");
    // The change is refused as Failed rather than turned into an insert, and the dialog is closed.
    // The table keeps only terminal 7.
    const ops::SaveResult gone = reg->save(usb);
    EXPECT_EQ(gone.outcome, SaveOutcome::Failed);
    EXPECT_TRUE(gone.closeDialog());
    EXPECT_EQ(count("SELECT COUNT(*) FROM FingerClient"), 1);
}

// There is no terminal "1", and serial 102 belongs to terminal 2. The change is refused as
// Duplicate, and Hall's name stays as it was.
TEST_P(Registry, ChangeNeverEditsAnotherTerminalsRow) {
    add(form("2", "102", "Hall"));
    // Terminal 1 is gone; its machine number now belongs to terminal 2 only.
    TerminalForm f = form("1", "102", "Gate");
    f.adding = false;
    const ops::SaveResult r = reg->save(f);
    EXPECT_EQ(r.outcome, SaveOutcome::Duplicate);
    EXPECT_EQ(column("SELECT ClientName FROM FingerClient"), QVariantList{"Hall"});
}

TEST_P(Registry, DeleteRemovesEnrolmentsButKeepsRecords) {
    add(form("1", "101", "Gate"));
    add(form("2", "102", "Hall"));
    // User 5 is enrolled twice on terminal 1 and once on terminal 2. Both rows for terminal 1 must
    // go.
    for (const char* c : {"1", "1", "2"})
        exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('5', ?, 0)", {c});
    exec("INSERT INTO Checkinout (Userid, CheckTime, CheckType, Sensorid) "
         "VALUES ('5', ?, 'I', '1')",
         {store::sqlDateTime(QDateTime(QDate(2026, 1, 2), QTime(8, 0)))});
    const auto changed = changes();

    // remove() returns true and sends one notice. The attendance record from sensor '1' stays.
    EXPECT_TRUE(reg->remove("1"));

    EXPECT_EQ(*changed, 1);
    EXPECT_EQ(column("SELECT ClientNumber FROM FingerClient"), QVariantList{"2"});
    EXPECT_EQ(column("SELECT ClientNumber FROM UserPower"), QVariantList{"2"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Checkinout WHERE Sensorid='1'"), 1);
}

// Each Registry test runs once for each engine from dbEngines(), named by dbParamName.
INSTANTIATE_TEST_SUITE_P(Engines, Registry, ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

// The network item gives six hint lines, and its last line is the status of an unanswered
// terminal. The RS-485 item shows its port, and its status differs because SubAnswered is "1". An
// unknown link mode "9" gives only four lines.
TEST(RegistryList, HintLinesFollowTheLinkAndTheMark) {
    ops::TerminalItem net = ops::makeTerminalItem("3", "Gate", "20000", 1, "10.1.1.1");
    EXPECT_EQ(ops::terminalHintLines(net),
              (QStringList{"机器编号：3", "机器名称：Gate", "机器序列号：20000", "连接方式：网络",
                           "IP地址：10.1.1.1", "连接状态：异常"}));
    ops::TerminalItem bus = ops::makeTerminalItem("4", "Bus", "7", 2, "2");
    bus.subItems[ops::SubAnswered] = "1";
    EXPECT_EQ(ops::terminalHintLines(bus).mid(3),
              (QStringList{"连接方式：RS485", "串口号：2", "连接状态：正常"}));
    ops::TerminalItem odd = ops::makeTerminalItem("5", "Odd", "7", 0, "");
    odd.subItems[ops::SubLinkMode] = "9";
    EXPECT_EQ(ops::terminalHintLines(odd).size(), 4);

    ops::TerminalList list;
    // Both items start ticked, which blocks Modify. Once one is unticked, modifyBlockedText
    // returns an empty string.
    list.setItems({net, bus});
    EXPECT_EQ(ops::CountTickedTerminals(list), 2);
    EXPECT_EQ(ops::modifyBlockedText(list), "请只选择一个考勤机！");
    list.setChecked(0, false);
    EXPECT_EQ(ops::modifyBlockedText(list), "");
}

} // namespace
