/*
 * Builds payloads and reads replies for the terminal's control commands, and judges from the model
 * name which features a terminal offers. The action commands go through simpleCommand, so each
 * reports one line. ReadModel stores its result in the context's machine record, where the model
 * tests can then be applied to it.
 */
#include "commands/control_commands.h"

#include "commands/command_exchange.h"
#include "core/clock.h"
#include "link/frame.h"
#include "store/texts.h"

namespace mirelo::commands {

using link::Command;

QByteArray clockData(const QDateTime& t) {
    const QDate d = t.date();
    const QTime tm = t.time();
    QByteArray data(6, '\0');
    // Only the low byte of year - 2000 is kept: 2025 gives 25, and 2300 wraps to 44.
    data[0] = static_cast<char>((d.year() - 2000) & 0xFF);
    data[1] = static_cast<char>(d.month());
    data[2] = static_cast<char>(d.day());
    data[3] = static_cast<char>(tm.hour());
    data[4] = static_cast<char>(tm.minute());
    data[5] = static_cast<char>(tm.second());
    return data;
}

QString modelName(const QByteArray& data) {
    // Bytes past the eighth are ignored. A name of eight bytes with no zero keeps all eight, and
    // "RK-B2N" followed by a zero gives "RK-B2N".
    QByteArray name = data.left(8);
    const qsizetype zero = name.indexOf('\0');
    if (zero >= 0)
        name.truncate(zero);
    return QString::fromLatin1(name);
}

bool modelSupportsBells(const QString& model) {
    // Any model with groups and messages also has bells, so "RK-B" and "RK-C" pass here too.
    return model.contains(QLatin1String("RK-A")) || modelSupportsGroupsAndMessages(model);
}

bool modelSupportsGroupsAndMessages(const QString& model) {
    return model.contains(QLatin1String("RK-B")) || model.contains(QLatin1String("RK-C"));
}

bool modelSupportsNetwork(const QString& model) {
    // Only the last character counts, and the test is case-sensitive, so a trailing "n" does not
    // qualify.
    return model.endsWith(QLatin1Char('N'));
}

bool modelSupportsTemplates(const QString& model) {
    return !model.contains(QLatin1String("RK-C"));
}

bool SetClock(session::CommandContext& ctx, const QString& caption, qint64 serial) {
    // The time is taken once, when the frame is built.
    return simpleCommand(ctx, caption, serial, Command::SetClock, clockData(mirelo::clock().now()),
                         store::text(texts::Msg1), store::text(texts::Msg2));
}

bool Initialise(session::CommandContext& ctx, const QString& caption, qint64 serial) {
    // Initialise, OpenDoor and ClearAdministrators send the command alone, with no data bytes.
    return simpleCommand(ctx, caption, serial, Command::Initialise, {}, store::text(texts::Msg3),
                         store::text(texts::Msg4));
}

bool OpenDoor(session::CommandContext& ctx, const QString& caption, qint64 serial) {
    return simpleCommand(ctx, caption, serial, Command::OpenDoor, {}, store::text(texts::Msg5),
                         store::text(texts::Msg6));
}

bool ClearAdministrators(session::CommandContext& ctx, const QString& caption, qint64 serial) {
    return simpleCommand(ctx, caption, serial, Command::ClearAdmins, {}, store::text(texts::Msg163),
                         store::text(texts::Msg164));
}

bool ReadModel(session::CommandContext& ctx, const QString& caption, qint64 serial) {
    const link::ExchangeResult r = transact(ctx, serial, Command::ReadModel);
    if (!r.ok()) {
        reportLine(ctx, caption, store::text(texts::Msg165));
        return false;
    }
    // Model is overwritten only after a successful exchange, and the success path writes no line.
    ctx.machine().Model = modelName(link::replyData(r.reply));
    return true;
}

QString noSuchFunctionText() {
    return store::text(texts::Msg99);
}

} // namespace mirelo::commands
