#pragma once
#include "commands/bell_door_commands.h"
#include "ops/operation_context.h"
#include "ops/terminal_list.h"
#include "ops/terminal_visit.h"
#include "store/bell_door_presets.h"

#include <QString>

namespace mirelo::ops {

// The routines of the bell, door period and group batches (RunSetBellsBatch,
// RunSetPeriodsBatch, RunSetGroupsBatch), each made from a snapshot of what the dialog or the
// command line gives, so the job never reads a widget. Each first ensures the model (a terminal
// that does not answer is marked not answered) and skips a model without the feature with the
// line caption + Msg99 + model name, leaving the terminal's mark as it was.
TerminalRoutine setBellsRoutine(const commands::BellSchedule& schedule);
TerminalRoutine setDoorPeriodRoutine(const store::DoorPeriod& period);
TerminalRoutine setDoorGroupRoutine(const store::DoorGroup& group);

// The model check the three share: true when the terminal's model passes `supports`.
bool checkModelFor(OperationContext& ctx, TerminalItem& item, const QString& caption, qint64 serial,
                   bool (*supports)(const QString& model));

} // namespace mirelo::ops
