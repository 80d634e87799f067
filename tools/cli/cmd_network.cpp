// The network parameters and the information of terminals: network get, network set, info.
#include "cli/cli_commands.h"
#include "commands/control_commands.h"
#include "commands/network_commands.h"
#include "commands/record_commands.h"
#include "ops/terminal_dialogs.h"
#include "store/texts.h"

namespace mirelo::cli {

namespace {

using commands::NetworkField;

// Prints five key=value lines, with the MAC formatted from the whole block. The flush makes each
// terminal's block appear as soon as it is read.
void printBlock(CliApp& app, const QByteArray& block) {
    app.out << "ip=" << commands::networkFieldText(block, NetworkField::Ip) << '\n'
            << "gateway=" << commands::networkFieldText(block, NetworkField::Gateway) << '\n'
            << "mask=" << commands::networkFieldText(block, NetworkField::Mask) << '\n'
            << "mac=" << commands::formatMac(block) << '\n'
            << "server=" << commands::networkFieldText(block, NetworkField::Server) << '\n';
    app.out.flush();
}

} // namespace

// Never succeeds: with no positional word it asks for get or set, otherwise it names the first
// word as an unknown subcommand.
int cmdNetwork(CliApp& app, const QCommandLineParser& args) {
    const QStringList words = args.positionalArguments();
    if (words.isEmpty())
        return app.usageError(QStringLiteral("network needs get or set"));
    return app.usageError(QStringLiteral("network: unknown subcommand ") + words.first());
}

int cmdNetworkGet(CliApp& app, const QCommandLineParser&) {
    return app.runOnTerminals([&app](ops::OperationContext& ctx, ops::TerminalItem& item,
                                     const QString& caption, qint64 serial) {
        // Terminals whose model check does not end in Done are skipped with false before any read.
        if (ops::checkModel(ctx, item, caption, serial, commands::modelSupportsNetwork) !=
            ops::HeldOutcome::Done)
            return false;
        QByteArray block;
        if (!commands::ReadNetworkParams(ctx, caption, serial, block))
            return false;
        printBlock(app, block);
        return true;
    });
}

int cmdNetworkSet(CliApp& app, const QCommandLineParser& args) {
    // Each field of change is set only when its option was given, so change.empty() holds when
    // none of --ip, --gateway or --mask was given.
    commands::NetworkChange change;
    if (args.isSet(QStringLiteral("ip")))
        change.ip = args.value(QStringLiteral("ip"));
    if (args.isSet(QStringLiteral("gateway")))
        change.gateway = args.value(QStringLiteral("gateway"));
    if (args.isSet(QStringLiteral("mask")))
        change.mask = args.value(QStringLiteral("mask"));
    if (change.empty())
        return app.usageError(QStringLiteral("network set needs --ip, --gateway or --mask"));
    // Only the first invalid field is reported, through invalidFieldText.
    if (const auto bad = commands::firstInvalidField(change))
        return app.usageError(commands::invalidFieldText(*bad));
    // Counts the ticked terminals. With --ip and two ticked terminals the command stops here,
    // while --gateway or --mask alone may go to any number of them.
    int ticked = 0;
    for (const ops::TerminalItem& t : app.terminals)
        ticked += t.checked ? 1 : 0;
    if (change.ip && ticked > 1)
        return app.usageError(QStringLiteral("network set --ip works on one terminal"));

    // The register keeps a terminal's address only for terminals taken from it.
    const bool registered = !app.namedByAddress && app.db.isOpen();
    // registered is computed once, before any terminal is contacted.
    return app.runOnTerminals([&app, change, registered](ops::OperationContext& ctx,
                                                         ops::TerminalItem& item,
                                                         const QString& caption, qint64 serial) {
        if (ops::checkModel(ctx, item, caption, serial, commands::modelSupportsNetwork) !=
            ops::HeldOutcome::Done)
            return false;
        QByteArray read;
        // The current block is read first: the block to write is built from it, and it is passed
        // on to storeWrittenIp alongside the written one.
        if (!commands::ReadNetworkParams(ctx, caption, serial, read))
            return false;
        const QByteArray block = commands::networkBlockToWrite(read, change);
        // A failed write returns before the register is touched.
        if (!commands::WriteNetworkParams(ctx, caption, serial, block))
            return false;
        // As the dialog: the register follows the terminal's IP address.
        if (registered) {
            // The terminal number comes from the item's SubNumber column. A database error is only
            // reported on err, and the terminal still counts as done.
            const ops::NetworkWriteResult stored =
                ops::storeWrittenIp(ctx, item.subItems.value(ops::SubNumber), read, block);
            if (!stored.databaseError.isEmpty())
                app.err << "mirelo-cli: cannot store the address: " << stored.databaseError << '\n';
        }
        // Msg58 is printed once per terminal whose write succeeded.
        app.out << store::text(texts::Msg58) << '\n';
        app.out.flush();
        return true;
    });
}

int cmdInfo(CliApp& app, const QCommandLineParser&) {
    return app.runOnTerminals([&app](ops::OperationContext& ctx, ops::TerminalItem& item,
                                     const QString& caption, qint64) {
        // The unit info is read with the current row and this item, so the serial argument is not
        // used.
        ops::HeldTerminal t{ctx.currentRow(), item};
        const ops::UnitInfo info = ops::readUnitInfo(ctx, t);
        // Counts and firmware are read separately, and each is printed only when its read
        // succeeded.
        if (info.countsRead) {
            const commands::RecordCounts& c = info.counts;
            app.out << "employees=" << c.users << '\n'
                    << "fingerprints=" << c.fingerprints << '\n'
                    << "passwords=" << c.passwords << '\n'
                    << "cards=" << c.cards << '\n'
                    << "new-records=" << c.newRecords << '\n'
                    << "all-records=" << c.records << '\n';
        }
        if (info.firmwareRead)
            app.out << "firmware=" << info.firmware << '\n';
        app.out.flush();
        // A partial read prints what it got, adds the Msg139 line and returns false.
        if (!info.complete())
            ctx.infoLine(caption + store::text(texts::Msg139));
        return info.complete();
    });
}

} // namespace mirelo::cli
