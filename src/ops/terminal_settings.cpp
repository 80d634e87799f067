/*
 * Runs the terminal parameter and status list dialogs' work on the worker: two factories wrap
 * command exchanges as batch routines, and two one-off reads act on the first ticked item. Each
 * read fills the operation context from the item, opens its link, exchanges blocks and closes the
 * link. On a failure it marks the row not answered and clears the busy mark before returning.
 * loadParams falls back to the presets file whenever nothing could be read from a terminal.
 */
#include "ops/terminal_settings.h"

#include "commands/command_exchange.h"
#include "commands/param_commands.h"
#include "commands/status_list_commands.h"
#include "link/link.h"
#include "store/status_texts.h"
#include "store/texts.h"

namespace mirelo::ops {

namespace {

// Fills the context from the item and opens the link, as a visit does.
bool openFirst(OperationContext& ctx, int row, const TerminalItem& item) {
    // ctx.machine() is filled before open(), which takes it, and the number and row are set as
    // visitTerminal sets them, so the exchanges run for this terminal.
    ctx.machine() = machineInfoOf(item);
    ctx.setCurrentTerminalNumber(item.subItems.value(SubNumber));
    ctx.setCurrentRow(row);
    link::Link* l = ctx.link();
    // A missing link gives false just like a failed open, and callers then skip the close.
    return l && l->open(ctx.machine());
}

void closeLink(OperationContext& ctx) {
    if (link::Link* l = ctx.link())
        l->close();
    // Connected is cleared even when there is no link to close.
    ctx.machine().Connected = false;
}

} // namespace

TerminalRoutine setParamsRoutine(const store::TerminalParamFields& fields,
                                 const QString& presetsFile) {
    // fields and presetsFile are copied into the lambda, so every terminal of the batch gets the
    // values taken when OK was pressed; the item is not used.
    return [fields, presetsFile](OperationContext& ctx, TerminalItem&, const QString& caption,
                                 qint64 serial) {
        return commands::SetTerminalParams(ctx, caption, serial, fields, presetsFile);
    };
}

TerminalRoutine setStatusRoutine(const QByteArray& block) {
    // The block is captured by value and sent unchanged to every terminal.
    return [block](OperationContext& ctx, TerminalItem&, const QString& caption, qint64 serial) {
        return commands::WriteStatusList(ctx, caption, serial, block);
    };
}

QByteArray statusBlockFromTable(const QSqlDatabase& db, QString* error) {
    return commands::encodeStatusList(store::loadStatusTexts(db, error));
}

// Linear scan from row 0: ticks on rows 2 and 4 give 2.
int firstTicked(const QVector<TerminalItem>& items) {
    for (int row = 0; row < items.size(); ++row)
        if (items[row].checked)
            return row;
    return -1;
}

ParamsLoad loadParams(OperationContext& ctx, const QVector<TerminalItem>& items,
                      const QString& presetsFile) {
    ParamsLoad out;
    // With no ticked item no terminal is contacted; the fields come from the presets file and
    // fromTerminal stays false.
    const int row = firstTicked(items);
    if (row >= 0) {
        const TerminalItem& item = items[row];
        const qint64 serial = machineInfoOf(item).Serial;
        const bool opened = openFirst(ctx, row, item);
        QByteArray basic;
        QByteArray advanced;
        // The advanced block is read only after the basic one succeeded, and a failed open skips
        // both reads.
        bool read = opened && commands::ReadBasicParams(ctx, item.caption, serial, &basic);
        if (read) {
            // RS-485 terminals get the pause between the basic and the advanced read.
            if (ctx.machine().LinkKind == link::LinkRs485)
                ctx.rs485Pause();
            read = commands::ReadAdvancedParams(ctx, item.caption, serial, &advanced);
        }
        if (read) {
            // fromTerminal becomes true only when both blocks were read.
            closeLink(ctx);
            commands::decodeParams(basic, advanced, out.fields);
            out.firmware = commands::firmwareVersion(basic);
            out.fromTerminal = true;
            return out;
        }
        // Every failure, of the open or of either read, ends here: the Msg42 line, the row marked
        // not answered, the busy mark cleared, and a close only if the link had opened.
        commands::reportLine(ctx, item.caption, store::text(texts::Msg42));
        ctx.markTerminal(row, false);
        link::Link::clearBusy();
        if (opened)
            closeLink(ctx);
    }
    out.fields = store::readTcParam(presetsFile);
    return out;
}

StatusRead readStatusList(OperationContext& ctx, const QVector<TerminalItem>& items) {
    StatusRead out;
    const int row = firstTicked(items);
    if (row < 0) {
        out.noneTicked = true;
        return out;
    }
    const TerminalItem& item = items[row];
    // A failed open never reached the terminal, so only Connected is cleared and close() is not
    // called.
    if (!openFirst(ctx, row, item)) {
        commands::reportLine(ctx, item.caption, store::text(texts::Msg42));
        ctx.markTerminal(row, false);
        link::Link::clearBusy();
        ctx.machine().Connected = false;
        return out;
    }
    QByteArray block;
    // A failed read adds no Msg42 line here, unlike a failed open.
    if (!commands::ReadStatusList(ctx, item.caption, machineInfoOf(item).Serial, &block)) {
        ctx.markTerminal(row, false);
        link::Link::clearBusy();
        closeLink(ctx);
        return out;
    }
    // The row is marked answered and the link closed before decoding and storing, so a table error
    // leaves ok true and only fills storeError.
    ctx.markTerminal(row, true);
    closeLink(ctx);
    out.ok = true;
    out.described = commands::decodeStatusList(block);
    store::storeStatusTexts(ctx.database(), out.described, &out.storeError);
    return out;
}

} // namespace mirelo::ops
