#pragma once
#include "ops/operation_context.h"
#include "ops/terminal_list.h"

#include <QString>

namespace mirelo::ops {

// Takes the model from the item's cache (sub-item 9) when it holds one, without asking the
// terminal. Otherwise reads it, stores it in the item and in the list row ctx.currentRow()
// (ctx.cacheModel), and on RS-485 pauses DelayTime so the next command does not follow the
// reply too closely. The model ends up in ctx.machine().Model.
bool EnsureModel(OperationContext& ctx, TerminalItem& item, const QString& caption,
                 qint64 serial);

} // namespace mirelo::ops
