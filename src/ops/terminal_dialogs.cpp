/*
 * Carries out the jobs of the terminal list's dialogs against one held terminal. Each job loads
 * the item's machine info into its fresh context through enter() or openHeldTerminal() and opens
 * the link. It then runs its commands and records through mark() whether the terminal answered,
 * updating both the held copy and the list row. openForMessages leaves the link open on Done for
 * later jobs and for readUnitInfo, which neither opens nor closes it. The network read and write
 * each close the link they opened, and storeWrittenIp carries a written IP into the register
 * according to the link kind.
 */
#include "ops/terminal_dialogs.h"

#include "commands/command_exchange.h"
#include "commands/control_commands.h"
#include "commands/record_commands.h"
#include "link/link.h"
#include "ops/model_cache.h"
#include "ops/terminal_registry.h"
#include "store/texts.h"

namespace mirelo::ops {

namespace {

// Keeps the held copy in step with the list: sub-item 5 and the image follow the same "1"/0 and
// "0"/1 pairing as TerminalList::setAnswered. The size check guards an item with fewer than six
// sub-items.
void mark(OperationContext& ctx, HeldTerminal& t, bool answered) {
    if (t.item.subItems.size() > SubAnswered)
        t.item.subItems[SubAnswered] = answered ? QStringLiteral("1") : QStringLiteral("0");
    t.item.image = answered ? 0 : 1;
    ctx.markTerminal(t.row, answered);
}

// Closes only when a link exists and the link layer reports busy; Connected is cleared in every
// case, so the next job sees the terminal as disconnected.
void closeLink(OperationContext& ctx) {
    if (link::Link* l = ctx.link(); l && link::Link::busy())
        l->close();
    ctx.machine().Connected = false;
}

} // namespace

void HeldTerminal::enter(OperationContext& ctx, bool connected) const {
    ctx.machine() = machineInfoOf(item);
    ctx.machine().Connected = connected;
    ctx.setCurrentTerminalNumber(number());
    ctx.setCurrentRow(row);
}

// On failure both the busy mark and Connected are cleared, so the following job starts from a
// closed state.
HeldOutcome openHeldTerminal(OperationContext& ctx, HeldTerminal& t) {
    t.enter(ctx, false);
    link::Link* l = ctx.link();
    if (!l || !l->open(ctx.machine())) {
        commands::reportLine(ctx, t.caption(), store::text(texts::Msg42));
        mark(ctx, t, false);
        link::Link::clearBusy();
        ctx.machine().Connected = false;
        return HeldOutcome::NotReached;
    }
    ctx.machine().Connected = true;
    return HeldOutcome::Done;
}

HeldOutcome openForMessages(OperationContext& ctx, HeldTerminal& t) {
    if (const HeldOutcome o = openHeldTerminal(ctx, t); o != HeldOutcome::Done)
        return o;
    // Marked answered as soon as the link opens and before the model check; only Failed turns the
    // mark back to "0" below, while NotSupported keeps "1" because the terminal did answer.
    mark(ctx, t, true);
    const qint64 serial = ctx.machine().Serial;
    const HeldOutcome o =
        checkModel(ctx, t.item, t.caption(), serial, commands::modelSupportsGroupsAndMessages);
    if (o != HeldOutcome::Done) {
        closeLink(ctx);
        if (o == HeldOutcome::Failed) {
            mark(ctx, t, false);
            link::Link::clearBusy();
        }
    }
    return o;
}

void closeHeldTerminal(OperationContext& ctx) {
    closeLink(ctx);
}

void reportNoSuchFunction(OperationContext& ctx, const QString& caption, const QString& model) {
    commands::reportLine(ctx, caption, commands::noSuchFunctionText() + model);
}

// The rule sees ctx.machine().Model only after EnsureModel succeeded; a false EnsureModel returns
// before the rule is tried.
HeldOutcome checkModel(OperationContext& ctx, TerminalItem& item, const QString& caption,
                       qint64 serial, bool (*rule)(const QString&)) {
    if (!EnsureModel(ctx, item, caption, serial))
        return HeldOutcome::Failed;
    if (!rule(ctx.machine().Model)) {
        reportNoSuchFunction(ctx, caption, ctx.machine().Model);
        return HeldOutcome::NotSupported;
    }
    return HeldOutcome::Done;
}

HeldOutcome readNetworkSettings(OperationContext& ctx, HeldTerminal& t, QByteArray& block) {
    if (const HeldOutcome o = openHeldTerminal(ctx, t); o != HeldOutcome::Done)
        return o;
    const qint64 serial = ctx.machine().Serial;
    HeldOutcome outcome =
        checkModel(ctx, t.item, t.caption(), serial, commands::modelSupportsNetwork);
    if (outcome == HeldOutcome::Done) {
        const bool read = commands::ReadNetworkParams(ctx, t.caption(), serial, block);
        // The block read alone decides the mark, so a terminal whose read fails shows "0" although
        // its link opened; NotSupported leaves the mark as it was.
        mark(ctx, t, read);
        if (!read)
            outcome = HeldOutcome::Failed;
    } else if (outcome == HeldOutcome::Failed) {
        mark(ctx, t, false);
    }
    closeLink(ctx);
    return outcome;
}

NetworkWriteResult storeWrittenIp(OperationContext& ctx, const QString& number,
                                  const QByteArray& read, const QByteArray& written) {
    NetworkWriteResult res;
    res.outcome = HeldOutcome::Done;
    res.ip = commands::networkFieldText(written, commands::NetworkField::Ip);
    const int kind = ctx.machine().LinkKind;
    const bool changed = res.ip != commands::networkFieldText(read, commands::NetworkField::Ip);
    if (kind == link::LinkUsb || (kind == link::LinkTcp && changed)) {
        TerminalRegistry reg(ctx.database());
        res.storedIp = reg.storeIpAddress(number, res.ip, &res.databaseError);
        res.listAddressIp = res.storedIp && kind == link::LinkTcp;
    }
    return res;
}

NetworkWriteResult writeNetworkSettings(OperationContext& ctx, HeldTerminal& t,
                                        const QByteArray& read,
                                        const commands::NetworkChange& change) {
    NetworkWriteResult res;
    res.outcome = openHeldTerminal(ctx, t);
    if (res.outcome != HeldOutcome::Done)
        return res;
    const QByteArray written = commands::networkBlockToWrite(read, change);
    const bool ok = commands::WriteNetworkParams(ctx, t.caption(), ctx.machine().Serial, written);
    // The link closes before the result is judged, so a refused write also leaves it closed.
    closeLink(ctx);
    if (!ok) {
        mark(ctx, t, false);
        res.outcome = HeldOutcome::Failed;
        return res;
    }
    return storeWrittenIp(ctx, t.number(), read, written);
}

UnitInfo readUnitInfo(OperationContext& ctx, HeldTerminal& t) {
    UnitInfo info;
    const qint64 serial = ctx.machine().Serial;
    info.countsRead = commands::ReadRecordCounts(ctx, serial, info.counts);
    if (!info.countsRead) {
        mark(ctx, t, false);
        return info;
    }
    mark(ctx, t, true);
    // The RS-485 pause falls between the counts and the firmware read; other link kinds go
    // straight on.
    if (ctx.machine().LinkKind == link::LinkRs485)
        ctx.rs485Pause();
    info.firmwareRead = commands::ReadFirmwareVersion(ctx, serial, info.firmware);
    if (!info.firmwareRead)
        mark(ctx, t, false);
    return info;
}

} // namespace mirelo::ops
