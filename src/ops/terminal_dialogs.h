#pragma once
#include "commands/network_commands.h"
#include "commands/record_codec.h"
#include "ops/operation_context.h"
#include "ops/terminal_list.h"

#include <QByteArray>
#include <QString>

namespace mirelo::ops {

// The terminal a dialog of the terminal list's menu talks to: the selected row as it was when
// the dialog opened. Every job of the dialog starts with enter(), since each job gets a fresh
// context.
struct HeldTerminal {
    int row = -1;
    TerminalItem item;

    QString caption() const { return item.caption; }
    QString number() const { return item.subItems.value(SubNumber); }
    // ctx.machine(), the current terminal number and row from the item; Connected as given.
    void enter(OperationContext& ctx, bool connected) const;
};

enum class HeldOutcome {
    Done,         // what was asked succeeded
    NotReached,   // the link did not open: "连接不到机器", marked "0"
    Failed,       // a command failed (its line or message says which)
    NotSupported, // the model lacks the feature: Msg99 + model line
};

// Opens the link to the held terminal and leaves it open (the job is posted with
// keepLinkOpen). Not reached: caption + Msg42, marked "0", busy mark cleared.
HeldOutcome openHeldTerminal(OperationContext& ctx, HeldTerminal& t);
// The opening of the messages dialog: open, mark "1", ensure the model (failure: close,
// mark "0"), and refuse a model without messages with the Msg99 line (closed). Done leaves
// the link open.
HeldOutcome openForMessages(OperationContext& ctx, HeldTerminal& t);
// Closes the held link (the dialog's last job).
void closeHeldTerminal(OperationContext& ctx);

// The line of a model without the feature: caption + Msg99 + the model name.
void reportNoSuchFunction(OperationContext& ctx, const QString& caption, const QString& model);
// Ensures the model (EnsureModel) and checks it against `rule`
// (commands::modelSupportsNetwork, commands::modelSupportsGroupsAndMessages): Failed when the
// model cannot be read, NotSupported with the Msg99 line when the rule refuses it.
HeldOutcome checkModel(OperationContext& ctx, TerminalItem& item, const QString& caption,
                       qint64 serial, bool (*rule)(const QString&));

// ---- network parameters: one connection to read, another to write ----

// Open, ensure the model, refuse one without network (Msg99 line), read the block, mark "1"
// (a failed model or block read marks "0"), close.
HeldOutcome readNetworkSettings(OperationContext& ctx, HeldTerminal& t, QByteArray& block);

// What a successful write changed in the register.
struct NetworkWriteResult {
    HeldOutcome outcome = HeldOutcome::Failed;
    QString ip;                 // the terminal's IP address as written
    bool storedIp = false;      // IPaddress of the register row now holds it
    bool listAddressIp = false; // the list row's address should show it too (TCP)
    QString databaseError;      // it could not be stored
};

// After a write that succeeded: the terminal's IP address in the register row `number`, by
// the terminal's link kind (ctx.machine().LinkKind). Over USB the row keeps it (the list row
// does not show it). Over TCP, where it is the address the terminal is reached at, the row
// and the list row take it when it changed, so that an address that reaches the terminal
// otherwise (a name, a forwarded port) is not lost to a gateway or mask change. Over RS-485
// the address is the port and stays.
NetworkWriteResult storeWrittenIp(OperationContext& ctx, const QString& number,
                                  const QByteArray& read, const QByteArray& written);

// Open (Msg42 and "0" when not reached), write `networkBlockToWrite(read, change)` (Msg36 or
// Msg37), close, then storeWrittenIp(). A refused write marks "0" and stores nothing. The
// change must be valid.
NetworkWriteResult writeNetworkSettings(OperationContext& ctx, HeldTerminal& t,
                                        const QByteArray& read,
                                        const commands::NetworkChange& change);

// ---- terminal information, on the held link ----

struct UnitInfo {
    bool countsRead = false;
    commands::RecordCounts counts;
    bool firmwareRead = false;
    QString firmware;

    bool complete() const { return countsRead && firmwareRead; }
};

// The counts (a failure marks "0" and stops), mark "1", the RS-485 pause, then the firmware
// version (a failure marks "0").
UnitInfo readUnitInfo(OperationContext& ctx, HeldTerminal& t);

} // namespace mirelo::ops
