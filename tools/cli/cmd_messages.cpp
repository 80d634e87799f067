// The messages of terminals: messages list, messages add, messages delete.
#include "cli/cli_commands.h"
#include "commands/control_commands.h"
#include "commands/message_commands.h"
#include "core/clock.h"
#include "ops/terminal_dialogs.h"
#include "personnel/employee.h"
#include "personnel/employee_lookup.h"
#include "store/text_codec.h"
#include "store/texts.h"

#include <QRegularExpression>
#include <optional>

namespace mirelo::cli {

namespace {

// Only HeldOutcome::Done counts as allowed; any other outcome of the model check makes the caller
// give up on this terminal with false.
bool messagesAllowed(ops::OperationContext& ctx, ops::TerminalItem& item, const QString& caption,
                     qint64 serial) {
    return ops::checkModel(ctx, item, caption, serial, commands::modelSupportsGroupsAndMessages) ==
           ops::HeldOutcome::Done;
}

// A date option, today when not given; an invalid date is nullopt.
std::optional<QDate> dateOption(const QCommandLineParser& args, const char* name) {
    const QString n = QString::fromLatin1(name);
    if (!args.isSet(n))
        return mirelo::clock().now().date();
    // Only the exact yyyy-MM-dd layout parses; any other layout or an impossible day gives an
    // invalid QDate, and so nullopt.
    const QDate d = QDate::fromString(args.value(n), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

// Never succeeds: with no positional word it asks for list, add or delete, otherwise it names the
// first word as an unknown subcommand.
int cmdMessages(CliApp& app, const QCommandLineParser& args) {
    const QStringList words = args.positionalArguments();
    if (words.isEmpty())
        return app.usageError(QStringLiteral("messages needs list, add or delete"));
    return app.usageError(QStringLiteral("messages: unknown subcommand ") + words.first());
}

int cmdMessagesList(CliApp& app, const QCommandLineParser&) {
    // For each terminal the model is checked, the slot index is read, and then each entry's text
    // is read and printed as one line.
    return app.runOnTerminals([&app](ops::OperationContext& ctx, ops::TerminalItem& item,
                                     const QString& caption, qint64 serial) {
        if (!messagesAllowed(ctx, item, caption, serial))
            return false;
        QVector<commands::MessageEntry> entries;
        if (!commands::ReadMessageIndex(ctx, caption, serial, entries))
            return false;
        for (const commands::MessageEntry& e : entries) {
            // On an RS-485 link, rs485Pause runs before every text read in the loop, not once per
            // terminal.
            if (ctx.machine().LinkKind == link::LinkRs485)
                ctx.rs485Pause();
            QString text;
            QString name;
            // The name is looked up only when the text read succeeded and the entry has a nonzero
            // user id. A failed read does not end the loop, and the line is still printed.
            if (commands::ReadMessageText(ctx, e.slot, serial, text) && e.userId != 0) {
                if (const auto who =
                        personnel::employeeNameAndDept(ctx.database(), QString::number(e.userId)))
                    name = who->name;
            }
            // Tab-separated columns: slot, kind from messageKindText(userId), user id, name, start
            // date, end date, text.
            app.out << e.slot << '\t' << commands::messageKindText(e.userId) << '\t' << e.userId
                    << '\t' << name << '\t' << e.startDate << '\t' << e.endDate << '\t' << text
                    << '\n';
        }
        app.out.flush();
        // Returns true even when some text reads failed, because only the model check and the
        // index read can fail the terminal.
        return true;
    });
}

int cmdMessagesAdd(CliApp& app, const QCommandLineParser& args) {
    const QStringList words = args.positionalArguments();
    // Exactly one non-empty positional word is accepted. Text with spaces must arrive as one
    // quoted argument.
    if (words.size() != 1 || words.first().isEmpty())
        return app.usageError(QStringLiteral("messages add takes the message text"));
    const QString text = words.first();
    // The limit applies to encoded bytes in the terminal code page, not to QString characters, so
    // a text with multi-byte characters can fail while having fewer characters than
    // kMessageTextSize.
    const int bytes =
        static_cast<int>(store::TextCodec::encode(text, commands::kTerminalCodePage).size());
    if (bytes > commands::kMessageTextSize)
        return app.usageError(QStringLiteral("the text takes %1 bytes on the terminal; at most %2")
                                  .arg(bytes)
                                  .arg(commands::kMessageTextSize));
    // Without --employee the user id is 0. This skips the register check below and gives
    // messageKindText(0) in the list.
    const QString employee = args.isSet(QStringLiteral("employee"))
                                 ? args.value(QStringLiteral("employee"))
                                 : QStringLiteral("0");
    // One to six ASCII digits. Leading zeros pass, e.g. "007".
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    if (!digits.match(employee).hasMatch())
        return app.usageError(QStringLiteral("--employee takes up to 6 digits"));
    // Both dates are checked before any database or terminal is touched. An unset date becomes
    // today.
    const auto start = dateOption(args, "start");
    const auto end = dateOption(args, "end");
    if (!start || !end)
        return app.usageError(QStringLiteral("--start and --end take YYYY-MM-DD"));
    if (employee != QLatin1String("0")) {
        // The database is opened only when a nonzero employee id has to be checked.
        if (!app.db.isOpen() && !app.openDatabase())
            return ExitFailed;
        // An id missing from the register stops the command before any terminal is contacted.
        if (!personnel::useridExists(app.db, employee))
            return app.failure(store::text(texts::Msg115));
    }
    // The message is encoded once and captured by value, so every terminal receives the same
    // bytes.
    const QByteArray message = commands::encodeMessage(employee.toULongLong(), *start, *end, text);
    return app.runOnTerminals([message](ops::OperationContext& ctx, ops::TerminalItem& item,
                                        const QString& caption, qint64 serial) {
        // Because of &&, AddMessage runs only after the model check has passed.
        return messagesAllowed(ctx, item, caption, serial) &&
               commands::AddMessage(ctx, caption, serial, message);
    });
}

int cmdMessagesDelete(CliApp& app, const QCommandLineParser& args) {
    const bool all = args.isSet(QStringLiteral("all"));
    const QStringList words = args.positionalArguments();
    QVector<std::uint8_t> chosen;
    if (all) {
        // --all and explicit indexes are mutually exclusive.
        if (!words.isEmpty())
            return app.usageError(
                QStringLiteral("messages delete takes --all or indexes, not both"));
        // The prompt is skipped with --yes. Any result other than ExitOk is returned as the exit
        // code, and nothing is deleted.
        if (const int rc = app.confirm(QStringLiteral("messages delete --all"),
                                       store::text(texts::Msg148).trimmed(),
                                       args.isSet(QStringLiteral("yes")));
            rc != ExitOk)
            return rc;
        // The single kAllMessages value stands in the slot list, so the loop below sends one
        // delete request.
        chosen << commands::kAllMessages;
    } else {
        if (words.isEmpty())
            return app.usageError(
                QStringLiteral("messages delete takes indexes 0 to 49, or --all"));
        // Every word is validated before any terminal is contacted. Duplicates are kept, so a slot
        // given twice is deleted twice.
        for (const QString& w : words) {
            bool ok = false;
            const int slot = w.toInt(&ok);
            if (!ok || slot < 0 || slot >= commands::kMessageSlots)
                return app.usageError(QStringLiteral("not a message index (0 to 49): ") + w);
            chosen << static_cast<std::uint8_t>(slot);
        }
    }
    // chosen is captured by value and sent to each terminal in command-line order.
    return app.runOnTerminals([&app, chosen](ops::OperationContext& ctx, ops::TerminalItem& item,
                                             const QString& caption, qint64 serial) {
        if (!messagesAllowed(ctx, item, caption, serial))
            return false;
        for (const std::uint8_t slot : chosen) {
            // On an RS-485 link, rs485Pause runs before every delete request.
            if (ctx.machine().LinkKind == link::LinkRs485)
                ctx.rs485Pause();
            // The first refusal ends it; what was deleted before stays deleted.
            if (!commands::DeleteMessages(ctx, slot, serial)) {
                ctx.infoLine(caption + store::text(texts::Msg146));
                return false;
            }
        }
        // The success line is written only after every chosen slot was deleted on this terminal.
        ctx.infoLine(caption + store::text(texts::Msg147));
        return true;
    });
}

} // namespace mirelo::cli
