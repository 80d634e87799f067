// The terminal parameters (params get / set) and the attendance status list (status-list
// show / set).
#include "cli/cli_commands.h"
#include "commands/param_commands.h"
#include "commands/status_list_commands.h"
#include "ops/batch_runner.h"
#include "ops/terminal_settings.h"
#include "store/app_dir.h"
#include "store/data_module.h"
#include "store/status_cache.h"
#include "store/status_texts.h"
#include "store/terminal_params_file.h"

#include <QRegularExpression>
#include <optional>

namespace mirelo::cli {

namespace {

using store::TerminalParamFields;

// The fields by their names in MachineInfo.dat. A number field takes digits up to the length
// the dialog allows (its clamps then apply); a list takes the index of a choice.
struct ParamField {
    const char* name;
    // Each row sets exactly one of text and index. text marks a number field kept as a string, and
    // index marks a list choice.
    QString TerminalParamFields::*text = nullptr;
    int TerminalParamFields::*index = nullptr;
    int limit = 0; // digits of a number field; choices of a list
};

// The order of rows is the order in which params get prints the fields.
const ParamField kFields[] = {
    {"CommPassword", &TerminalParamFields::password, nullptr, 6},
    {"SleepTime", &TerminalParamFields::sleepTime, nullptr, 3},
    {"Volume", &TerminalParamFields::volume, nullptr, 1},
    {"DTFormat", nullptr, &TerminalParamFields::dateFormat, commands::kDateFormats},
    {"TTFormat", nullptr, &TerminalParamFields::timeFormat, commands::kTimeFormats},
    {"VerPrecision", nullptr, &TerminalParamFields::precision, commands::kPrecisions},
    {"RecordAlarm", &TerminalParamFields::recordAlarm, nullptr, 4},
    {"RepeatAtt", &TerminalParamFields::repeatInterval, nullptr, 3},
    {"WorkCode", nullptr, &TerminalParamFields::workCode, commands::kOnOff},
    {"RealTime", nullptr, &TerminalParamFields::realTime, commands::kOnOff},
    {"Ring", nullptr, &TerminalParamFields::ring, commands::kOnOff},
    {"UpdateFP", nullptr, &TerminalParamFields::updateTemplates, commands::kOnOff},
    {"WiegandMode", nullptr, &TerminalParamFields::wiegandMode, commands::kWiegandModes},
    {"WiegandHead", &TerminalParamFields::wiegandHead, nullptr, 3},
    {"LockTime", &TerminalParamFields::lockTime, nullptr, 3},
};

// A linear, case-insensitive search, so "volume" finds Volume. An unknown name gives nullptr.
const ParamField* findField(const QString& name) {
    for (const ParamField& f : kFields)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

struct Assignment {
    QString name;
    QString value;
};

// NAME=VALUE arguments; the value may be empty. False with the message when one is not.
bool splitAssignments(const QStringList& args, QVector<Assignment>* out, QString* error) {
    // The name ends at the first '='. "A=B=C" gives name A and value "B=C". eq is -1 without '='
    // and 0 for "=X", and both are rejected.
    for (const QString& a : args) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *error = QStringLiteral("not NAME=VALUE: %1").arg(a);
            return false;
        }
        out->append({a.left(eq), a.mid(eq + 1)});
    }
    // An empty argument list is also an error, so set always has at least one assignment.
    if (out->isEmpty()) {
        *error = QStringLiteral("nothing to set");
        return false;
    }
    return true;
}

// The fields read from the terminal: the dialog's read-back plus the password, so a field the
// command line does not name goes back as it was.
bool readFields(ops::OperationContext& ctx, const QString& caption, qint64 serial,
                TerminalParamFields* f, QString* firmware) {
    QByteArray basic;
    QByteArray advanced;
    // The basic block is read before the advanced one, with an RS-485 pause between the two reads.
    if (!commands::ReadBasicParams(ctx, caption, serial, &basic))
        return false;
    if (ctx.machine().LinkKind == link::LinkRs485)
        ctx.rs485Pause();
    if (!commands::ReadAdvancedParams(ctx, caption, serial, &advanced))
        return false;
    commands::decodeParams(basic, advanced, *f);
    // The password is decoded separately, from the three bytes at offset 8 of the basic block.
    f->password = commands::decodeParamPassword(basic.mid(8, 3));
    // params set passes nullptr here because it has no use for the firmware.
    if (firmware)
        *firmware = commands::firmwareVersion(basic);
    return true;
}

} // namespace

// Never succeeds: it reports either the missing get or set, or the first positional word as an
// unknown action.
int cmdParams(CliApp& app, const QCommandLineParser& args) {
    const QStringList rest = args.positionalArguments();
    return app.usageError(rest.isEmpty() ? QStringLiteral("params needs get or set")
                                         : QStringLiteral("unknown action: %1").arg(rest.first()));
}

int cmdParamsGet(CliApp& app, const QCommandLineParser&) {
    return app.runOnTerminals([&app](ops::OperationContext& ctx, ops::TerminalItem&,
                                     const QString& caption, qint64 serial) {
        TerminalParamFields f;
        QString firmware;
        if (!readFields(ctx, caption, serial, &f, &firmware))
            return false;
        // A caption line, then Firmware, then one NAME=VALUE line per kFields row.
        app.out << caption << '\n' << "Firmware=" << firmware << '\n';
        for (const ParamField& d : kFields) {
            app.out << d.name << '=';
            if (d.text)
                app.out << f.*d.text;
            else if (f.*d.index >= 0) // a list without a selection prints empty
                app.out << f.*d.index;
            app.out << '\n';
        }
        app.out.flush();
        return true;
    });
}

int cmdParamsSet(CliApp& app, const QCommandLineParser& args) {
    QVector<Assignment> changes;
    QString error;
    if (!splitAssignments(args.positionalArguments(), &changes, &error))
        return app.usageError(error);
    // Zero or more digits, so an empty value is accepted for a number field.
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    for (const Assignment& a : changes) {
        // All assignments are validated before any terminal is contacted, so one bad argument
        // stops the whole command.
        const ParamField* d = findField(a.name);
        if (!d)
            return app.usageError(QStringLiteral("no such parameter: %1").arg(a.name));
        // Volume has limit 1, so "5" and "" pass and "12" is rejected.
        if (d->text && (!digits.match(a.value).hasMatch() || a.value.size() > d->limit))
            return app.usageError(QStringLiteral("%1 takes up to %2 digits, or nothing")
                                      .arg(QLatin1String(d->name))
                                      .arg(d->limit));
        bool ok = false;
        // toInt also runs for number fields, but its result matters only for list fields. There an
        // empty or non-numeric value fails ok, and v must lie in 0 to limit-1.
        const int v = a.value.toInt(&ok);
        if (d->index && (!ok || v < 0 || v >= d->limit))
            return app.usageError(
                QStringLiteral("%1 takes 0 to %2").arg(QLatin1String(d->name)).arg(d->limit - 1));
    }
    const QString presets = app.appDir + QStringLiteral("MachineInfo.dat");
    const ops::TerminalRoutine routine = [&changes,
                                          presets](ops::OperationContext& ctx, ops::TerminalItem&,
                                                   const QString& caption, qint64 serial) {
        TerminalParamFields f;
        // Assignments overwrite the values read from the terminal in command-line order, so a name
        // given twice keeps its last value. findField cannot return null here, since every name
        // was checked above.
        if (!readFields(ctx, caption, serial, &f, nullptr))
            return false;
        for (const Assignment& a : changes) {
            const ParamField* d = findField(a.name);
            if (d->text)
                f.*d->text = a.value;
            else
                f.*d->index = a.value.toInt();
        }
        // On an RS-485 link there is a pause between the reads and the write.
        if (ctx.machine().LinkKind == link::LinkRs485)
            ctx.rs485Pause();
        return commands::SetTerminalParams(ctx, caption, serial, f, presets);
    };
    // A refusal from prepareBatch stops the command before the routine runs. Otherwise the routine
    // is attached to the plan and run.
    ops::BatchPlan plan = ops::prepareBatch(ops::OperationId::SetParams, app.terminals);
    if (!plan.ok())
        return app.failure(plan.refusal);
    plan.routine = routine;
    return app.runPlan(plan);
}

int cmdStatusList(CliApp& app, const QCommandLineParser& args) {
    const QStringList rest = args.positionalArguments();
    return app.usageError(rest.isEmpty() ? QStringLiteral("status-list needs show or set")
                                         : QStringLiteral("unknown action: %1").arg(rest.first()));
}

int cmdStatusListShow(CliApp& app, const QCommandLineParser&) {
    // show only reads the database and contacts no terminal.
    if (!app.openDatabase())
        return ExitFailed;
    QString error;
    const QVector<store::StatusRow> rows = store::loadStatusRows(app.db, &error);
    if (!error.isEmpty())
        return app.failure(error);
    // The count the terminals would get: the described run from status 0.
    std::array<QString, commands::kStatusCount> texts = store::loadStatusTexts(app.db);
    int sent = 0;
    // Counts the unbroken run of described statuses starting at 0. If 0, 1 and 2 are described and
    // 3 is not, sent is 3, and later described statuses are not marked.
    while (sent < commands::kStatusCount && commands::statusDescribed(sent, texts[sent].trimmed()))
        ++sent;
    // Each row carries a trailing "sent" column only when its id is below that count.
    for (const store::StatusRow& r : rows)
        app.out << r.statusId << '\t' << r.statusChar << '\t' << r.statusText
                << (r.statusId < sent ? QStringLiteral("\tsent") : QString()) << '\n';
    app.out.flush();
    return ExitOk;
}

int cmdStatusListSet(CliApp& app, const QCommandLineParser& args) {
    QVector<Assignment> changes;
    QString error;
    if (!splitAssignments(args.positionalArguments(), &changes, &error))
        return app.usageError(error);
    for (const Assignment& a : changes) {
        bool ok = false;
        const int n = a.name.toInt(&ok);
        // Here NAME is the status number, 0 to kStatusCount-1.
        if (!ok || n < 0 || n >= commands::kStatusCount)
            return app.usageError(QStringLiteral("not a status 0 to 15: %1").arg(a.name));
        // The column holds 50 characters.
        if (a.value.size() > 50)
            return app.usageError(QStringLiteral("status %1: more than 50 characters").arg(n));
    }
    // The database is opened only after every assignment has been validated.
    if (!app.openDatabase())
        return ExitFailed;
    // Texts are stored in argument order. The first failure stops the command, and texts stored
    // before it stay stored.
    for (const Assignment& a : changes)
        if (!store::setStatusText(app.db, a.name.toInt(), a.value, &error))
            return app.failure(error);
    // Status rows are ensured after the texts are written and before the batch is prepared.
    store::EnsureStatusRows(app.db);
    // The SetStatus plan runs as prepareBatch built it, with no routine attached here.
    const ops::BatchPlan plan = ops::prepareBatch(ops::OperationId::SetStatus, app.terminals);
    if (!plan.ok())
        return app.failure(plan.refusal);
    return app.runPlan(plan);
}

} // namespace mirelo::cli
