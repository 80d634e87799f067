// The bell schedule, door time periods and access groups: bells show / set, door-period set and
// group set. They run the batches of the bell and group dialogs, with the dialogs' fields given
// as arguments and options, and keep MachineInfo.dat as the dialogs do.
#include "cli/cli_commands.h"
#include "commands/bell_door_commands.h"
#include "ops/bell_door_ops.h"
#include "store/app_dir.h"
#include "store/bell_door_presets.h"
#include "store/texts.h"

#include <QRegularExpression>

namespace mirelo::cli {

namespace {

// Day names in mask bit order (bit 0 Sunday).
const char* const kDayNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
// The days a bell gets when its word has no "/DAYS" part.
constexpr int kWeekdays =
    store::Monday | store::Tuesday | store::Wednesday | store::Thursday | store::Friday;

// The bit index of a day name, matched without regard to case, or -1 for an unknown name.
int dayIndex(const QString& name) {
    for (int i = 0; i < 7; ++i)
        if (name.compare(QLatin1String(kDayNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// "mon,wed,sun", "mon-fri", "sat-sun", "none"; -1 for anything else.
int parseDays(const QString& text) {
    // "none" gives an empty mask, 0, which callers keep apart from the -1 of a bad text.
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return 0;
    int mask = 0;
    // Each comma part is one day or a "from-to" range; for a single day the first and last ends
    // are the same word. An empty part, e.g. from a trailing comma, is no day name and gives -1.
    for (const QString& part : text.split(u',')) {
        const QStringList ends = part.split(u'-');
        if (ends.size() > 2)
            return -1;
        // Ranges run Monday to Sunday, as a week is written.
        const auto order = [](int bit) { return (bit + 6) % 7; };
        const int from = dayIndex(ends.first().trimmed());
        const int to = dayIndex(ends.last().trimmed());
        // order() maps Monday (bit 1) to 0 and Sunday (bit 0) to 6. For "sat-sun", Saturday (bit
        // 6) gives 5 and Sunday gives 6, so the loop sets bits 6 and 0, mask 65; "sun-mon" gives 6
        // > 0 and is refused.
        if (from < 0 || to < 0 || order(from) > order(to))
            return -1;
        for (int o = order(from); o <= order(to); ++o)
            mask |= 1 << ((o + 1) % 7);
    }
    return mask;
}

// Lists the names Monday first and Sunday last, the order parseDays reads ranges in: mask 65 gives
// "sat,sun", mask 0 gives "none". Bits above 6 are not shown.
QString dayNames(int mask) {
    QStringList names;
    for (int o = 0; o < 7; ++o) {
        const int bit = (o + 1) % 7;
        if (mask & (1 << bit))
            names << QString::fromLatin1(kDayNames[bit]);
    }
    return names.isEmpty() ? QStringLiteral("none") : names.join(u',');
}

// The batch of a dialog over the selected terminals; false with the refusal printed when no
// terminal is selected.
bool planFor(CliApp& app, ops::OperationId id, ops::TerminalRoutine routine, ops::BatchPlan* plan) {
    *plan = ops::prepareBatch(id, app.terminals);
    // The routine is moved in only when the plan is usable; on refusal the plan is left as
    // prepareBatch gave it.
    if (!plan->ok()) {
        app.failure(plan->refusal);
        return false;
    }
    plan->routine = std::move(routine);
    return true;
}

// "HH:MM[:SS]-HH:MM[:SS]".
bool parseWindow(const QString& text, QTime* start, QTime* end) {
    // Exactly one '-' is needed. On a bad text start and end are left as they were.
    const QStringList ends = text.split(u'-');
    if (ends.size() != 2)
        return false;
    const auto a = store::parseStoredTime(ends[0]);
    const auto b = store::parseStoredTime(ends[1]);
    if (!a || !b)
        return false;
    *start = *a;
    *end = *b;
    return true;
}

// A number from first to last, or -1.
int numberIn(const QString& text, int first, int last) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // Any text toInt cannot read, or a number outside first..last, gives -1, which every caller
    // turns into a usage error.
    return ok && n >= first && n <= last ? n : -1;
}

} // namespace

int cmdBells(CliApp& app, const QCommandLineParser& args) {
    const QStringList words = args.positionalArguments();
    // Reached with no action named: either no word at all or a first word that is not show or set.
    if (words.isEmpty())
        return app.usageError(QStringLiteral("bells needs show or set"));
    return app.usageError(QStringLiteral("bells: unknown subcommand ") + words.first());
}

int cmdBellsShow(CliApp& app, const QCommandLineParser&) {
    // Reads only MachineInfo.dat and contacts no terminal. Each line holds the 1-based slot, the
    // time, the mask as a number and its day names.
    const store::StoredBells stored = store::loadBellList(store::machineInfoPath());
    for (int i = 0; i < stored.bells.size(); ++i) {
        const store::Bell& b = stored.bells[i];
        app.out << (i + 1) << '\t' << b.time << '\t' << b.days << '\t' << dayNames(b.days) << '\n';
    }
    return ExitOk;
}

int cmdBellsSet(CliApp& app, const QCommandLineParser& args) {
    const QStringList words = args.positionalArguments();
    if (words.isEmpty())
        return app.usageError(QStringLiteral("bells set needs at least one HH:MM[/DAYS]"));
    // More words than bell slots are refused before any word is parsed.
    if (words.size() > store::kBellSlots)
        return app.usageError(store::text(texts::Msg90));
    QVector<store::Bell> bells;
    for (const QString& w : words) {
        // Each word is "TIME" or "TIME/DAYS". Without a slash, indexOf gives -1 and left(-1)
        // yields the whole word as the time. With "07:30/sat,sun" the time part is "07:30" and the
        // days part "sat,sun".
        const qsizetype slash = w.indexOf(u'/');
        const auto time = commands::bellTimeOf(w.left(slash));
        if (!time)
            return app.usageError(store::text(texts::MsgBadBellTime) + w.left(slash));
        const int days = slash < 0 ? kWeekdays : parseDays(w.mid(slash + 1));
        if (days < 0)
            return app.usageError(QStringLiteral("not days: ") + w.mid(slash + 1) +
                                  QStringLiteral(" (e.g. mon-fri, sat,sun, none)"));
        // Duplicates are compared on the text bellTimeText writes, so two words that parse to the
        // same time clash even if they are spelt differently.
        const QString text = commands::bellTimeText(*time);
        for (const store::Bell& b : bells)
            if (b.time == text)
                return app.usageError(store::text(texts::Msg91) + QLatin1Char(' ') + text);
        bells.append({text, days});
    }

    const QString file = store::machineInfoPath();
    // The stored list is read for firstFree before saveBellList below overwrites the file, so the
    // schedule carries the value stored before this run.
    const commands::BellSchedule schedule{bells, store::loadBellList(file).firstFree};
    ops::BatchPlan plan;
    if (!planFor(app, ops::OperationId::SetBells, ops::setBellsRoutine(schedule), &plan))
        return ExitFailed;
    // The file is written only once a plan exists, and before the terminals run, so it keeps the
    // new schedule even when a terminal then fails.
    if (!store::saveBellList(file, bells))
        return app.failure(QStringLiteral("cannot write ") + file);
    return app.runPlan(plan);
}

int cmdDoorPeriod(CliApp& app, const QCommandLineParser& args) {
    const QStringList words = args.positionalArguments();
    if (words.isEmpty())
        return app.usageError(QStringLiteral("door-period needs set"));
    return app.usageError(QStringLiteral("door-period: unknown subcommand ") + words.first());
}

int cmdDoorPeriodSet(CliApp& app, const QCommandLineParser& args) {
    const QStringList words = args.positionalArguments();
    // Any count of words other than one gives -1 and the usage text.
    const int number = words.size() == 1 ? numberIn(words[0], 1, store::kDoorPeriods) : -1;
    if (number < 0)
        return app.usageError(QStringLiteral("door-period set takes one period number, 1 to 32"));
    const QString file = store::machineInfoPath();
    // The days not given keep what is stored for the period, as the dialog shows it.
    store::DoorPeriod period;
    period.number = number;
    // The stored times come two per day, start at 2*d and end at 2*d+1; a time not stored becomes
    // 00:00. Index 0 is Monday here, as the option loop below fills the days.
    const auto stored = store::loadDoorPeriod(file, number);
    for (int d = 0; d < 7; ++d) {
        period.start[d] = stored[2 * d].value_or(QTime(0, 0));
        period.end[d] = stored[2 * d + 1].value_or(QTime(0, 0));
    }
    const char* const days[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    // d = -1 stands for --all, applied to every day before the single-day options, so those
    // override it: --all 08:00-17:00 --sat 09:00-12:00 leaves Saturday (index 5) at 09:00-12:00
    // and the other days at 08:00-17:00.
    for (int d = -1; d < 7; ++d) {
        const QString option = QString::fromLatin1(d < 0 ? "all" : days[d]);
        if (!args.isSet(option))
            continue;
        QTime start, end;
        if (!parseWindow(args.value(option), &start, &end))
            return app.usageError(QStringLiteral("--%1 takes HH:MM-HH:MM, not ").arg(option) +
                                  args.value(option));
        for (int i = d < 0 ? 0 : d; i <= (d < 0 ? 6 : d); ++i) {
            period.start[i] = start;
            period.end[i] = end;
        }
    }
    ops::BatchPlan plan;
    if (!planFor(app, ops::OperationId::SetPeriods, ops::setDoorPeriodRoutine(period), &plan))
        return ExitFailed;
    // Unlike bells set, the terminals run first and the file is written afterwards; the run's exit
    // code is returned unless writing fails.
    const int rc = app.runPlan(plan);
    // Kept whatever the terminals said, as the dialog does.
    if (!store::saveDoorPeriod(file, period))
        return app.failure(QStringLiteral("cannot write ") + file);
    return rc;
}

int cmdGroup(CliApp& app, const QCommandLineParser& args) {
    const QStringList words = args.positionalArguments();
    if (words.isEmpty())
        return app.usageError(QStringLiteral("group needs set"));
    return app.usageError(QStringLiteral("group: unknown subcommand ") + words.first());
}

int cmdGroupSet(CliApp& app, const QCommandLineParser& args) {
    const QStringList words = args.positionalArguments();
    const int number =
        words.size() == 1 ? numberIn(words[0], store::kFirstDoorGroup, store::kLastDoorGroup) : -1;
    if (number < 0)
        return app.usageError(QStringLiteral("group set takes one group number, 2 to 16"));
    const QString file = store::machineInfoPath();
    // Starts from the stored periods, so only the --periodN options given change the group.
    store::DoorGroup group{number, store::loadDoorGroup(file, number)};
    for (int i = 0; i < 4; ++i) {
        const QString option = QStringLiteral("period%1").arg(i + 1);
        if (!args.isSet(option))
            continue;
        const QString v = args.value(option);
        // Both "none" and "0" give 0.
        const int p = v.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0
                          ? 0
                          : numberIn(v, 0, store::kDoorPeriods);
        if (p < 0)
            return app.usageError(
                QStringLiteral("--%1 takes a period number 1 to 32, or none").arg(option));
        group.periods[i] = p;
    }
    ops::BatchPlan plan;
    if (!planFor(app, ops::OperationId::SetGroups, ops::setDoorGroupRoutine(group), &plan))
        return ExitFailed;
    const int rc = app.runPlan(plan);
    // Written whatever rc the run gave; a write failure replaces rc.
    if (!store::saveDoorGroup(file, group))
        return app.failure(QStringLiteral("cannot write ") + file);
    return rc;
}

} // namespace mirelo::cli
