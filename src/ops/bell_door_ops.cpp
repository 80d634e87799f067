/*
 * Builds the per-terminal routines for the bell, door period and door group batches. Each lambda
 * holds its own copy of the settings it sends and runs checkModelFor before its command. The &&
 * stops at a failed check, so a terminal whose model lacks the feature, or that gave no model,
 * gets no command.
 */
#include "ops/bell_door_ops.h"

#include "commands/command_exchange.h"
#include "commands/control_commands.h"
#include "ops/model_cache.h"

namespace mirelo::ops {

bool checkModelFor(OperationContext& ctx, TerminalItem& item, const QString& caption, qint64 serial,
                   bool (*supports)(const QString& model)) {
    // When EnsureModel fails, this returns at once without writing a line of its own.
    if (!EnsureModel(ctx, item, caption, serial))
        return false;
    const QString model = ctx.machine().Model;
    if (supports(model))
        return true;
    // The model name both decides support and ends the report line: for model X the line is the
    // caption with the Msg99 text followed by X.
    commands::reportLine(ctx, caption, commands::noSuchFunctionText() + model);
    ctx.leaveMark();
    return false;
}

TerminalRoutine setBellsRoutine(const commands::BellSchedule& schedule) {
    return [schedule](OperationContext& ctx, TerminalItem& item, const QString& caption,
                      qint64 serial) {
        return checkModelFor(ctx, item, caption, serial, commands::modelSupportsBells) &&
               commands::SetBellSchedule(ctx, caption, serial, schedule);
    };
}

TerminalRoutine setDoorPeriodRoutine(const store::DoorPeriod& period) {
    return
        [period](OperationContext& ctx, TerminalItem& item, const QString& caption, qint64 serial) {
            return checkModelFor(ctx, item, caption, serial,
                                 commands::modelSupportsGroupsAndMessages) &&
                   commands::SetDoorPeriod(ctx, caption, serial, period);
        };
}

TerminalRoutine setDoorGroupRoutine(const store::DoorGroup& group) {
    return
        [group](OperationContext& ctx, TerminalItem& item, const QString& caption, qint64 serial) {
            return checkModelFor(ctx, item, caption, serial,
                                 commands::modelSupportsGroupsAndMessages) &&
                   commands::SetDoorGroup(ctx, caption, serial, group);
        };
}

} // namespace mirelo::ops
