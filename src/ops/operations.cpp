#include "ops/operations.h"

#include "commands/control_commands.h"
#include "commands/record_commands.h"
#include "ops/record_store.h"
#include "store/lang_text.h"

#include <stdexcept>

namespace mirelo::ops {

QString MessageKey::text() const {
    if (!key)
        return {};
    return store::messageText(key, def);
}

namespace {

// Adapts a command routine that needs only the caption and the serial.
template <bool (*Routine)(session::CommandContext&, const QString&, qint64)> TerminalRoutine plain() {
    return [](OperationContext& ctx, TerminalItem&, const QString& caption, qint64 serial) {
        return Routine(ctx, caption, serial);
    };
}

constexpr DefaultButton Cancel = DefaultButton::Cancel;

// The rows give what differs from Operation's defaults: OK as the default button, the
// progress maximum from the ticked count, stoppable, ribbon-started, nothing on employees.
QVector<Operation> buildTable() {
    const MessageKey readRec{"Msg61", "读取考勤记录..."};
    const MessageKey readRecEnd{"Msg63", "读取考勤记录完成"};
    return {
        {.id = OperationId::SyncTime,
         .button = "S_SyncTime",
         .caption = "同步时间",
         .startText = {"Msg41", "同步考勤机时间..."},
         .endText = {"Msg43", "同步考勤机完成"},
         .stoppable = false,
         .routine = plain<commands::SetClock>()},
        {.id = OperationId::Init,
         .button = "S_Init",
         .caption = "初始化设备",
         .defaultButton = Cancel,
         .startText = {"Msg44", "初始化考勤机..."},
         .endText = {"Msg45", "初始化考勤机完成"},
         .routine = plain<commands::Initialise>()},
        {.id = OperationId::ReadRec,
         .button = "S_ReadRec",
         .caption = "读取   全部记录",
         .routineDrivesProgress = true,
         .perTerminalText = readRec,
         .captionFirst = true,
         .endText = readRecEnd,
         .routine = plain<downloadAllRecords>()},
        {.id = OperationId::ReadNewRec,
         .button = "S_ReadNewRec",
         .caption = "读取  新记录",
         .routineDrivesProgress = true,
         .perTerminalText = readRec,
         .captionFirst = true,
         .endText = readRecEnd,
         .routine = plain<downloadNewRecords>()},
        {.id = OperationId::DelRec,
         .button = "S_DelRec",
         .caption = "清除记录",
         .defaultButton = Cancel,
         .startText = {"Msg118", "清除考勤记录..."},
         .endText = {"Msg122", "清除考勤记录完成"},
         .routine = plain<commands::ClearAllRecords>()},
        {.id = OperationId::Backup,
         .button = "S_Backup",
         .caption = "备份人员",
         .routineDrivesProgress = true,
         .startText = {"Msg64", "备份人员..."},
         .perTerminalText = {"Msg65", "备份人员："},
         .endText = {"Msg66", "备份人员完成"},
         .emptiesMemUser = true,
         .requeriesMachine = true,
         .closesMemUser = true},
        {.id = OperationId::Restore,
         .button = "S_Restore",
         .caption = "恢复人员",
         .routineDrivesProgress = true,
         .startText = {"Msg67", "恢复人员..."},
         .perTerminalText = {"Msg68", "恢复人员："},
         .endText = {"Msg69", "恢复人员完成"},
         .emptiesMemUser = true},
        {.id = OperationId::DownFP,
         .button = "S_DownFP",
         .caption = "下载指纹",
         .routineDrivesProgress = true,
         .startText = {"Msg70", "下载指纹..."},
         .perTerminalText = {"Msg71", "下载指纹："},
         .endText = {"Msg72", "下载指纹完成"},
         .onEmployees = true,
         .emptiesMemUser = true},
        {.id = OperationId::UpFP,
         .button = "S_UpFP",
         .caption = "上传人员及指纹",
         .routineDrivesProgress = true,
         .startText = {"Msg73", "上传人员和指纹..."},
         .perTerminalText = {"Msg74", "上传人员和指纹："},
         .endText = {"Msg75", "上传人员和指纹完成"},
         .onEmployees = true,
         .emptiesMemUser = true},
        {.id = OperationId::DelU2,
         .button = "S_DelU2",
         .caption = "从设备删除人员",
         .routineDrivesProgress = true,
         .startText = {"Msg76", "从设备删除人员..."},
         .perTerminalText = {"Msg77", "从设备删除人员："},
         .endText = {"Msg78", "从设备删除人员完成"},
         .onEmployees = true,
         .emptiesMemUser = true,
         .requeriesMachine = true},
        {.id = OperationId::RestoreRec,
         .button = "Button2",
         .caption = "恢复记录",
         .routineDrivesProgress = true,
         .startText = {"Msg671111", "恢复记录..."},
         .perTerminalText = {"Msg681111", "恢复记录："},
         .endText = {"Msg691111", "恢复记录完成"},
         .emptiesMemUser = true,
         .routine = [](OperationContext& ctx, TerminalItem&, const QString&,
                       qint64 serial) { return writeRecordsBack(ctx, serial); }},
        {.id = OperationId::SetStatus,
         .button = "RunSetStatusBatch",
         .startText = {"Msg168", "设置终端状态列表..."},
         .endText = {"Msg169", "设置终端状态列表完成"},
         .disablesWindow = false},
        {.id = OperationId::SetParams,
         .button = "RunSetParamsBatch",
         .startText = {"Msg59", "设置考勤机参数..."},
         .endText = {"Msg60", "设置考勤机高级参数完成"},
         .disablesWindow = false},
        {.id = OperationId::SetBells,
         .button = "RunSetBellsBatch",
         .startText = {"Msg50", "设置打铃时间..."},
         .endText = {"Msg51", "设置打铃时间完成"},
         .disablesWindow = false},
        {.id = OperationId::SetPeriods,
         .button = "RunSetPeriodsBatch",
         .startText = {"Msg53", "设置开门时间段..."},
         .endText = {"Msg54", "设置开门时间段完成"},
         .disablesWindow = false},
        {.id = OperationId::SetGroups,
         .button = "RunSetGroupsBatch",
         .startText = {"Msg55", "设置组..."},
         .endText = {"Msg56", "设置组完成"},
         .disablesWindow = false},
    };
}

QVector<SingleOperation> buildSingleTable() {
    return {
        {.id = SingleOperationId::OpenDoor,
         .button = "S_OpenDoor",
         .caption = "软件开门",
         .routine = plain<commands::OpenDoor>()},
        {.id = SingleOperationId::ClearMG,
         .button = "S_ClearMG",
         .caption = "清除管理员",
         .confirmation = {"Msg162", "确定要清除设备上的管理员吗？"},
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
    static const QVector<Operation> table = buildTable();
    return table;
}

const Operation& operation(OperationId id) {
    for (const Operation& op : operationsTable())
        if (op.id == id)
            return op;
    throw std::out_of_range("unknown operation");
}

const Operation* operationByButton(const QString& button) {
    for (const Operation& op : operationsTable())
        if (button == QLatin1String(op.button))
            return &op;
    return nullptr;
}

const QVector<SingleOperation>& singleOperationsTable() {
    static const QVector<SingleOperation> table = buildSingleTable();
    return table;
}

const SingleOperation& singleOperation(SingleOperationId id) {
    for (const SingleOperation& op : singleOperationsTable())
        if (op.id == id)
            return op;
    throw std::out_of_range("unknown single-terminal operation");
}

} // namespace mirelo::ops
