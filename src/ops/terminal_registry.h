#pragma once
#include "ops/terminal_list.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace mirelo::ops {

// The register of terminals (table FingerClient) and the rules of the terminal dialog, without
// any widget: the window, the CLI and the tests call the same functions.
//
// How the window uses it:
//   start-up                  list.setItems(list.items() + registry.FillTerminalList())
//   a group node is clicked   list.setItems(registry.groupItems(node))
//   adding a terminal         proposeNewTerminal() fills E_ID, E_Name, E_SID, E_Group
//   changing a terminal       modifyBlockedText(list) (Msg52), then formForItem(item)
//   choosing the network      storedNetworkAddress(E_ID) brings back the stored address
//   the dialog's OK           save(form): show result.message and focus result.focus, or on
//                             closeDialog() update the list with addedItem() /
//                             applyChangedRecord() and close
//   deleting terminals        batch confirmation text (batch_runner.h), then remove() per
//                             ticked item from the last to the first, list.removeItem()
//   a terminal is clicked     terminalHintLines(item) in the hint
// Every change of the register emits changed(): the window reopens QryRecStatus on it
// (DataModule::reopenQryRecStatus) so record reading sees the new RecStatus values.

// One FingerClient row as the registry reads and writes it.
struct TerminalRecord {
    QString number;   // ClientNumber: registry number, digits; the key, never changed
    QString serial;   // Clientid: the machine number set in the device
    QString name;     // ClientName
    int linkMode = 0; // LinkMode: 0 USB, 1 network, 2 RS-485
    QString address;  // IPaddress: network address, or the serial port for RS-485
    QString baudrate; // Baudrate as stored (may be empty)
    int recStatus = 0;
    int floorId = 0; // terminal group 0 to 4
};

// The fields of the terminal dialog TFrmNew.
struct TerminalForm {
    bool adding = true; // E_ID enabled
    QString number;     // E_ID
    QString serial;     // E_SID
    QString name;       // E_Name
    int floorId = 0;    // index of E_Group
    int recStatus = 0;  // index of E_ZT
    int linkMode = 0;   // RB1 0, RB2 1, RB3 2
    // Network: E_IP (host or host:port). RS-485: the port, i.e. index of E_Com2 + 1 (or a
    // device path when the terminal was registered with one).
    QString address;
};

// What the dialog proposes when a terminal is added.
struct AddProposal {
    QString number; // E_ID; E_Name and E_SID get the same text
    int floorId = 0;
};

enum class SaveOutcome {
    Saved,
    Incomplete, // Msg85: number, machine number or name empty
    Duplicate,  // Msg86: the number or machine number belongs to another terminal
    BadAddress, // the network address or RS-485 port is not one (the message names the field)
    Failed,     // the database refused the statement (the dialog closes without a word)
};

// The dialog field to focus after a refused save.
enum class FormField { None, Number /* E_ID */, Serial /* E_SID */, Address /* E_IP */ };

// Why a terminal's address cannot be used, for the dialog and `terminals add`: a network
// terminal needs a host name or an IPv4 address with an optional ":port" of 1 to 65535; an
// RS-485 terminal a COM number or an existing device path. Empty when it can be used.
QString addressProblem(int linkMode, const QString& address);

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Failed;
    QString message; // Msg85 / Msg86 text for an information box; else empty
    FormField focus = FormField::None;
    TerminalRecord record; // Saved: the row as stored
    QString error;         // Failed: why
    // Saved and Failed close the dialog; the other outcomes keep it open.
    bool closeDialog() const {
        return outcome == SaveOutcome::Saved || outcome == SaveOutcome::Failed;
    }
};

class TerminalRegistry : public QObject {
    Q_OBJECT
public:
    // `db`: a connection of the calling thread; the registry runs its statements on it.
    explicit TerminalRegistry(QSqlDatabase db, QObject* parent = nullptr);

    // Every row in ClientNumber text order ("10" before "9"); `floorId` -1 for all groups.
    QVector<TerminalRecord> records(int floorId = -1, QString* error = nullptr) const;
    // The row of `number`; false when there is none.
    bool find(const QString& number, TerminalRecord* out, QString* error = nullptr) const;

    // After a terminal's network parameters were written: its row's IPaddress becomes `ip`.
    // False (with the database's error) when the statement fails.
    bool storeIpAddress(const QString& number, const QString& ip, QString* error = nullptr);

    // Start-up: one ticked item per row, not answered ("0", image 1), model cache empty.
    // The caller appends them to the list (the list is not cleared at start-up).
    QVector<TerminalItem> FillTerminalList(QString* error = nullptr) const;
    // The group tree: node 0 every terminal, node n (1 to 5) those of FloorID n - 1. The items
    // replace the list and show as answered ("1", image 0), as the list always did after a
    // group click. Other nodes give no items.
    QVector<TerminalItem> groupItems(int node, QString* error = nullptr) const;

    // The proposal for a new terminal: the last number in text order plus 1 and that row's
    // group; "1" and group 0 for an empty register or a last number that is not a number.
    AddProposal proposeNewTerminal() const;
    // The stored network address of terminal `number`, when it has one (the dialog brings it
    // back when the operator switches to the network link).
    QString storedNetworkAddress(const QString& number) const;

    // Checks and writes the dialog's fields. Emits changed() when the dialog closes.
    SaveResult save(const TerminalForm& form);
    // Deletes the terminal and its enrolments (UserPower); its attendance records stay.
    // Emits changed().
    bool remove(const QString& number, QString* error = nullptr);

signals:
    void changed();

private:
    QSqlDatabase m_db;
};

// A list item for a stored row. `answered` sets sub-item 5 and the image; Baudrate empty reads
// as "5", as the list shows it at start-up.
TerminalItem itemForRecord(const TerminalRecord& r, bool answered);
// The item appended after an add: ticked, sub-items from the row as stored, "0", image 1.
TerminalItem addedItem(const TerminalRecord& r);
// After a change: caption and sub-items 1, 2, 3, 4, 6, 7, 8 from the row; 0, 5 and 9 stay.
void applyChangedRecord(TerminalItem& item, const TerminalRecord& r);

// The dialog's fields for changing the terminal of `item` (E_ID disabled). A link mode other
// than "0", "1" or "2" leaves the dialog's default (USB).
TerminalForm formForItem(const TerminalItem& item);

// Changing a terminal: Msg52 when not exactly one terminal is ticked; empty when the change may
// go on (the target is then the ticked item: list.checkedRows().first()).
QString modifyBlockedText(const TerminalList& list);

// The number of ticked items of the list (ticking all is list.setAllChecked(), inverting the
// ticks list.invertChecks()).
int CountTickedTerminals(const TerminalList& list);

// The hint lines shown for a clicked item (section Resource), to be joined by line breaks.
QStringList terminalHintLines(const TerminalItem& item);

} // namespace mirelo::ops
