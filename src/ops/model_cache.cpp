/*
 * Fills ctx.machine().Model from the item's cached sub-item or, failing that, reads the terminal
 * and caches the answer in the item and the list row.
 */
#include "ops/model_cache.h"

#include "commands/control_commands.h"

namespace mirelo::ops {

bool EnsureModel(OperationContext& ctx, TerminalItem& item, const QString& caption,
                 qint64 serial) {
    const QString cached = item.subItems.value(SubModel);
    if (!cached.isEmpty()) {
        ctx.machine().Model = cached;
        return true;
    }
    if (!commands::ReadModel(ctx, caption, serial))
        return false;
    const QString model = ctx.machine().Model;
    // Pads the sub-items so index SubModel exists before it is written.
    while (item.subItems.size() <= SubModel)
        item.subItems.append(QString());
    item.subItems[SubModel] = model;
    ctx.cacheModel(ctx.currentRow(), model);
    if (ctx.machine().LinkKind == link::LinkRs485)
        ctx.rs485Pause();
    return true;
}

} // namespace mirelo::ops
