#pragma once
#include "ops/prompter.h"
#include "ops/terminal_visit.h"
#include "store/lang_text.h"

#include <QString>
#include <QVector>

namespace mirelo::ops {

// Every operation that runs over the ticked terminals, as data: its button, texts, rules and
// command routine. The batch runner (batch_runner.h) reads nothing else, so a new operation is
// one row here (and its routine in its command family).

enum class OperationId {
    SyncTime,   // S_SyncTime
    Init,       // S_Init
    ReadRec,    // S_ReadRec
    ReadNewRec, // S_ReadNewRec
    DelRec,     // S_DelRec
    Backup,     // S_Backup
    Restore,    // S_Restore
    DownFP,     // S_DownFP
    UpFP,       // S_UpFP
    DelU2,      // S_DelU2
    RestoreRec, // Button2 (hidden)
    SetStatus,  // OK of the status list dialog
    SetParams,  // OK of the parameter dialog
    SetBells,   // OK of the bell dialog
    SetPeriods, // apply periods in the group dialog
    SetGroups,  // apply groups in the group dialog
};

// A text of the language table (texts::...), or none.
struct MessageKey {
    constexpr MessageKey() = default;
    constexpr MessageKey(const store::TextKey& text) : key(&text) {}

    const store::TextKey* key = nullptr;

    bool present() const { return key != nullptr; }
    QString text() const; // the current language's text (empty when not present)
};

struct Operation {
    OperationId id{};
    const char* button = "";  // the ribbon button, or the dialog batch's name
    const char* caption = ""; // the ribbon caption; empty for dialog batches
    DefaultButton defaultButton = DefaultButton::Ok; // of the Msg00 confirmation
    // The command routine moves the progress bar itself: the maximum is set to 0 and the
    // runner advances it only for a terminal that cannot be reached.
    bool routineDrivesProgress = false;
    MessageKey startText{}; // status bar and information pane
    // Status bar and information pane, before each terminal: text + caption, or caption + text
    // when captionFirst (the record operations).
    MessageKey perTerminalText{};
    bool captionFirst = false;
    MessageKey endText{};          // status bar only
    bool stoppable = true;         // false: the stop button stays disabled and the loop never stops
    bool onEmployees = false;      // needs selected employees; also disables the employee grid
                                   // and the department tree
    bool emptiesMemUser = false;   // the user memory table is emptied before each terminal
    bool requeriesMachine = false; // QryMachine is re-run after the loop (UserPower changed)
    bool closesMemUser = false;    // the user memory table is closed after the loop
    // Started from the ribbon: the ribbon, the terminal list and the group tree are disabled
    // while it runs. Dialog batches disable nothing (their modal dialog stays in front).
    bool disablesWindow = true;
    // Reads the terminal's records: each visit holds the terminal's download lock.
    bool locksDownload = false;
    TerminalRoutine routine{}; // empty until its command family exists
};

// Every row, in the order of the table (ribbon order, then the dialog batches).
const QVector<Operation>& operationsTable();
const Operation& operation(OperationId id);

// The operations of the terminal list's context menu that work on the selected terminal.
enum class SingleOperationId { OpenDoor, ClearMG, Setlan, UnitInfo, Message };

struct SingleOperation {
    SingleOperationId id{};
    const char* button = "";
    const char* caption = "";
    MessageKey confirmation{}; // asked first when present
    DefaultButton confirmDefault = DefaultButton::Ok;
    // Empty for the dialogs (network parameters, terminal information, messages), which keep
    // their own conversation with the terminal.
    TerminalRoutine routine{};
};

const QVector<SingleOperation>& singleOperationsTable();
const SingleOperation& singleOperation(SingleOperationId id);

} // namespace mirelo::ops
