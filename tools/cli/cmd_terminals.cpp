// The terminal register: terminals list | add | remove.
#include "cli/cli_commands.h"
#include "link/tcp_transport.h"
#include "ops/terminal_registry.h"

namespace mirelo::cli {

namespace {

QString linkName(int mode) {
    switch (mode) {
    case 0:
        return QStringLiteral("usb");
    case 1:
        return QStringLiteral("tcp");
    case 2:
        return QStringLiteral("rs485");
    default:
        return QString::number(mode);
    }
}

bool allDigits(const QString& s) {
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// One line per terminal, in the list's order; the name comes last as it may hold spaces.
int listTerminals(CliApp& app, const QStringList& args) {
    if (!args.isEmpty())
        return app.usageError(QStringLiteral("terminals list: unexpected argument ") +
                              args.first());
    if (!app.openDatabase())
        return ExitFailed;
    QString error;
    const QVector<ops::TerminalRecord> rows = ops::TerminalRegistry(app.db).records(-1, &error);
    if (!error.isEmpty())
        return app.failure(QStringLiteral("cannot read the terminal register: ") + error);
    auto line = [&app](const QString& number, const QString& serial, const QString& link,
                       const QString& address, const QString& group, const QString& status,
                       const QString& name) {
        app.out << number.leftJustified(10) << ' ' << serial.leftJustified(10) << ' '
                << link.leftJustified(5) << ' ' << address.leftJustified(21) << ' '
                << group.leftJustified(5) << ' ' << status.leftJustified(10) << ' ' << name << '\n';
    };
    line(QStringLiteral("NUMBER"), QStringLiteral("SERIAL"), QStringLiteral("LINK"),
         QStringLiteral("ADDRESS"), QStringLiteral("GROUP"), QStringLiteral("REC-STATUS"),
         QStringLiteral("NAME"));
    for (const ops::TerminalRecord& r : rows)
        line(r.number, r.serial, linkName(r.linkMode), r.linkMode == 0 ? QString() : r.address,
             QString::number(r.floorId + 1), QString::number(r.recStatus), r.name);
    return ExitOk;
}

// The dialog's fields from the options; the dialog's own checks (Msg85, Msg86) come after.
int addTerminal(CliApp& app, const QStringList& args) {
    ops::TerminalForm form;
    form.adding = true;
    int links = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--usb")) {
            form.linkMode = 0;
            ++links;
            continue;
        }
        static const QStringList valued = {"--number", "--id",    "--name",      "--tcp",
                                           "--serial", "--group", "--rec-status"};
        if (!valued.contains(a))
            return app.usageError(QStringLiteral("terminals add: unexpected argument ") + a);
        if (i + 1 >= args.size())
            return app.usageError(a + QStringLiteral(" needs a value"));
        const QString v = args.at(++i);
        if (a == QLatin1String("--number")) {
            if (!allDigits(v) || v.size() > 10)
                return app.usageError(QStringLiteral("--number takes up to 10 digits, not ") + v);
            form.number = v;
        } else if (a == QLatin1String("--id")) {
            // The machine number becomes the frames' identifier: a 64-bit decimal number.
            bool ok = v.isEmpty();
            if (!ok && allDigits(v))
                v.toLongLong(&ok);
            if (!ok)
                return app.usageError(QStringLiteral("--id needs a decimal machine number, not ") +
                                      v);
            form.serial = v;
        } else if (a == QLatin1String("--name")) {
            form.name = v;
        } else if (a == QLatin1String("--tcp")) {
            if (!link::parseTcpAddress(v))
                return app.usageError(QStringLiteral("not a network address: ") + v);
            form.linkMode = 1;
            form.address = v;
            ++links;
        } else if (a == QLatin1String("--serial")) {
            form.linkMode = 2;
            form.address = v;
            ++links;
        } else if (a == QLatin1String("--group")) {
            bool ok = false;
            const int g = v.toInt(&ok);
            if (!ok || g < 1 || g > 5)
                return app.usageError(QStringLiteral("--group takes 1 to 5, not ") + v);
            form.floorId = g - 1;
        } else {
            bool ok = false;
            const int s = v.toInt(&ok);
            if (!ok || s < 0 || s > 2)
                return app.usageError(QStringLiteral("--rec-status takes 0, 1 or 2, not ") + v);
            form.recStatus = s;
        }
    }
    if (links != 1)
        return app.usageError(
            QStringLiteral("terminals add needs one of --tcp HOST[:PORT], --serial PORT, --usb"));
    if (!app.openDatabase())
        return ExitFailed;

    ops::TerminalRegistry registry(app.db);
    const ops::SaveResult r = registry.save(form);
    switch (r.outcome) {
    case ops::SaveOutcome::Saved:
        app.out << "added " << ops::terminalCaption(r.record.number, r.record.name) << '\n';
        return ExitOk;
    case ops::SaveOutcome::Incomplete:
    case ops::SaveOutcome::Duplicate:
        return app.failure(r.message);
    case ops::SaveOutcome::Failed:
        break;
    }
    return app.failure(QStringLiteral("cannot register the terminal: ") + r.error);
}

int removeTerminal(CliApp& app, const QStringList& args) {
    if (args.size() != 1)
        return app.usageError(QStringLiteral("terminals remove takes one terminal number"));
    const QString number = args.first();
    if (!app.openDatabase())
        return ExitFailed;
    ops::TerminalRegistry registry(app.db);
    ops::TerminalRecord r;
    QString error;
    if (!registry.find(number, &r, &error)) {
        if (!error.isEmpty())
            return app.failure(QStringLiteral("cannot read the terminal register: ") + error);
        return app.failure(QStringLiteral("no registered terminal ") + number);
    }
    if (!registry.remove(number, &error))
        return app.failure(QStringLiteral("cannot remove terminal ") + number +
                           QStringLiteral(": ") + error);
    app.out << "removed " << ops::terminalCaption(r.number, r.name) << '\n';
    return ExitOk;
}

} // namespace

int cmdTerminals(CliApp& app, const QStringList& args) {
    if (args.isEmpty())
        return app.usageError(QStringLiteral("terminals needs list, add or remove"));
    const QString sub = args.first();
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("list"))
        return listTerminals(app, rest);
    if (sub == QLatin1String("add"))
        return addTerminal(app, rest);
    if (sub == QLatin1String("remove"))
        return removeTerminal(app, rest);
    return app.usageError(QStringLiteral("terminals: unknown subcommand ") + sub);
}

} // namespace mirelo::cli
