/*
 * Builds the static tables of batch and single-terminal operations and looks up entries by id.
 * Each row pairs an id and a ribbon button name with its texts, flags and a TerminalRoutine; plain
 * adapts command functions that need only the caption and serial to that signature. Each table is
 * built once on first use, and an id missing from its table throws std::out_of_range.
 */
#include "ops/operations.h"

#include "commands/command_exchange.h"
#include "commands/control_commands.h"
#include "commands/record_commands.h"
#include "commands/status_list_commands.h"
#include "ops/record_store.h"
#include "ops/terminal_settings.h"
#include "ops/user_transfer.h"
#include "store/texts.h"

#include <stdexcept>

namespace mirelo::ops {

QString MessageKey::text() const {
    // An unset key gives an empty text without a lookup.
    if (!key)
        return {};
    return store::text(*key);
}

namespace {

// Adapts a command routine that needs only the caption and the serial.
template <bool (*Routine)(session::CommandContext&, const QString&, qint64)> TerminalRoutine plain() {
    // The routine is a template argument, so the lambda captures nothing; the item is ignored.
    return [](OperationContext& ctx, TerminalItem&, const QString& caption, qint64 serial) {
        return Routine(ctx, caption, serial);
    };
}

constexpr DefaultButton Cancel = DefaultButton::Cancel;

// The status list as the Status table holds it when the terminal is reached. A table that
// cannot be read sends nothing: an empty list would wipe the terminal's.
bool writeStatusFromTable(OperationContext& ctx, TerminalItem&, const QString& caption,
                          qint64 serial) {
    QString error;
    // Any error text stops the write after a Msg170 line, and the routine reports failure.
    const QByteArray block = statusBlockFromTable(ctx.database(), &error);
    if (!error.isEmpty()) {
        commands::reportLine(ctx, caption, store::text(texts::Msg170));
        return false;
    }
    // Only a block read without error reaches the terminal, and the write's result becomes the
    // routine's.
    return commands::WriteStatusList(ctx, caption, serial, block);
}

// The rows give what differs from Operation's defaults: OK as the default button, the
// progress maximum from the ticked count, stoppable, ribbon-started, nothing on employees.
QVector<Operation> buildTable() {
    // Shared by both record downloads, which put the caption before Msg61 for each terminal and
    // end with Msg63.
    const MessageKey readRec{texts::Msg61};
    const MessageKey readRecEnd{texts::Msg63};
    // Designated initialisers must follow Operation's member order, and any field left out keeps
    // its default. SyncTime alone is not stoppable; Init and DelRec default to Cancel. Backup
    // alone sets closesMemUser, and it and DelU2 set requeriesMachine; DownFP, UpFP and DelU2 work
    // on employees. RestoreRec ignores the caption and writes records back by serial. The last
    // five rows keep the window enabled, and only SetStatus among them has a routine here.
    return {
        {.id = OperationId::SyncTime,
         .button = "S_SyncTime",
         .caption = "同步时间",
         .startText = texts::Msg41,
         .endText = texts::Msg43,
         .stoppable = false,
         .routine = plain<commands::SetClock>()},
        {.id = OperationId::Init,
         .button = "S_Init",
         .caption = "初始化设备",
         .defaultButton = Cancel,
         .startText = texts::Msg44,
         .endText = texts::Msg45,
         .routine = plain<commands::Initialise>()},
        {.id = OperationId::ReadRec,
         .button = "S_ReadRec",
         .caption = "读取   全部记录",
         .routineDrivesProgress = true,
         .perTerminalText = readRec,
         .captionFirst = true,
         .endText = readRecEnd,
         .locksDownload = true,
         .routine = plain<downloadAllRecords>()},
        {.id = OperationId::ReadNewRec,
         .button = "S_ReadNewRec",
         .caption = "读取  新记录",
         .routineDrivesProgress = true,
         .perTerminalText = readRec,
         .captionFirst = true,
         .endText = readRecEnd,
         .locksDownload = true,
         .routine = plain<downloadNewRecords>()},
        {.id = OperationId::DelRec,
         .button = "S_DelRec",
         .caption = "清除记录",
         .defaultButton = Cancel,
         .startText = texts::Msg118,
         .endText = texts::Msg122,
         .routine = plain<commands::ClearAllRecords>()},
        {.id = OperationId::Backup,
         .button = "S_Backup",
         .caption = "备份人员",
         .routineDrivesProgress = true,
         .startText = texts::Msg64,
         .perTerminalText = texts::Msg65,
         .endText = texts::Msg66,
         .emptiesMemUser = true,
         .requeriesMachine = true,
         .closesMemUser = true,
         .routine = userRoutine(OperationId::Backup)},
        {.id = OperationId::Restore,
         .button = "S_Restore",
         .caption = "恢复人员",
         .routineDrivesProgress = true,
         .startText = texts::Msg67,
         .perTerminalText = texts::Msg68,
         .endText = texts::Msg69,
         .emptiesMemUser = true,
         .routine = userRoutine(OperationId::Restore)},
        {.id = OperationId::DownFP,
         .button = "S_DownFP",
         .caption = "下载指纹",
         .routineDrivesProgress = true,
         .startText = texts::Msg70,
         .perTerminalText = texts::Msg71,
         .endText = texts::Msg72,
         .onEmployees = true,
         .emptiesMemUser = true,
         .routine = userRoutine(OperationId::DownFP)},
        {.id = OperationId::UpFP,
         .button = "S_UpFP",
         .caption = "上传人员及指纹",
         .routineDrivesProgress = true,
         .startText = texts::Msg73,
         .perTerminalText = texts::Msg74,
         .endText = texts::Msg75,
         .onEmployees = true,
         .emptiesMemUser = true,
         .routine = userRoutine(OperationId::UpFP)},
        {.id = OperationId::DelU2,
         .button = "S_DelU2",
         .caption = "从设备删除人员",
         .routineDrivesProgress = true,
         .startText = texts::Msg76,
         .perTerminalText = texts::Msg77,
         .endText = texts::Msg78,
         .onEmployees = true,
         .emptiesMemUser = true,
         .requeriesMachine = true,
         .routine = userRoutine(OperationId::DelU2)},
        {.id = OperationId::RestoreRec,
         .button = "Button2",
         .caption = "恢复记录",
         .routineDrivesProgress = true,
         .startText = texts::Msg671111,
         .perTerminalText = texts::Msg681111,
         .endText = texts::Msg691111,
         .emptiesMemUser = true,
         .routine = [](OperationContext& ctx, TerminalItem&, const QString&,
                       qint64 serial) { return writeRecordsBack(ctx, serial); }},
        {.id = OperationId::SetStatus,
         .button = "RunSetStatusBatch",
         .startText = texts::Msg168,
         .endText = texts::Msg169,
         .disablesWindow = false,
         .routine = writeStatusFromTable},
        // Its routine carries the dialog's fields: setParamsRoutine (terminal_settings.h).
        {.id = OperationId::SetParams,
         .button = "RunSetParamsBatch",
         .startText = texts::Msg59,
         .endText = texts::Msg60,
         .disablesWindow = false},
        // The bell, period and group routines are made from a snapshot of their dialog's fields
        // (ops/bell_door_ops.h); the dialogs pass them to the batch.
        {.id = OperationId::SetBells,
         .button = "RunSetBellsBatch",
         .startText = texts::Msg50,
         .endText = texts::Msg51,
         .disablesWindow = false},
        {.id = OperationId::SetPeriods,
         .button = "RunSetPeriodsBatch",
         .startText = texts::Msg53,
         .endText = texts::Msg54,
         .disablesWindow = false},
        {.id = OperationId::SetGroups,
         .button = "RunSetGroupsBatch",
         .startText = texts::Msg55,
         .endText = texts::Msg56,
         .disablesWindow = false},
    };
}

// Only OpenDoor and ClearMG carry routines; ClearMG alone asks for confirmation, with Cancel as
// its default. The last three rows leave their routine empty.
QVector<SingleOperation> buildSingleTable() {
    return {
        {.id = SingleOperationId::OpenDoor,
         .button = "S_OpenDoor",
         .caption = "软件开门",
         .routine = plain<commands::OpenDoor>()},
        {.id = SingleOperationId::ClearMG,
         .button = "S_ClearMG",
         .caption = "清除管理员",
         .confirmation = texts::Msg162,
         .confirmDefault = Cancel,
         .routine = plain<commands::ClearAdministrators>()},
        // These open their dialogs (network parameters, terminal information, messages).
        {.id = SingleOperationId::Setlan, .button = "S_Setlan", .caption = "设置网络参数"},
        {.id = SingleOperationId::UnitInfo, .button = "S_UnitInfo", .caption = "终端信息"},
        {.id = SingleOperationId::Message, .button = "S_Message", .caption = "消息管理"},
    };
}

} // namespace

const QVector<Operation>& operationsTable() {
    // A function-local static: C++ runs its initialisation once, even when threads race, and the
    // reference stays valid for the program's life.
    static const QVector<Operation> table = buildTable();
    return table;
}

// A linear search in table order, where the first row with the id is returned.
const Operation& operation(OperationId id) {
    for (const Operation& op : operationsTable())
        if (op.id == id)
            return op;
    // Reached only for an id that no row carries.
    throw std::out_of_range("unknown operation");
}

const QVector<SingleOperation>& singleOperationsTable() {
    static const QVector<SingleOperation> table = buildSingleTable();
    return table;
}

// The same search and throw as operation(), over the single-terminal table.
const SingleOperation& singleOperation(SingleOperationId id) {
    for (const SingleOperation& op : singleOperationsTable())
        if (op.id == id)
            return op;
    throw std::out_of_range("unknown single-terminal operation");
}

} // namespace mirelo::ops
