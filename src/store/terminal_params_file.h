#pragma once
#include "store/app_dir.h"

#include <QString>

namespace mirelo::store {

// The fields of the terminal parameter dialog as the operator sees them: numbers as the text
// typed, lists as the chosen index (-1 when the list has no selection). The two parameter
// blocks are encoded from these (commands/param_commands.h), and section TCParam of
// MachineInfo.dat keeps them between runs.
struct TerminalParamFields {
    QString password;        // E_pass, 0-999999 (hidden)
    QString sleepTime;       // E_Sleep, minutes 0-250
    QString volume;          // E_vol, 0-5
    int language = -1;       // E_language (hidden, never sent)
    int dateFormat = 0;      // E_DTFormat: yy-mm-dd, mm/dd/yy, dd/mm/yy
    int timeFormat = 0;      // E_TTFormat: 24 hours, 12 hours
    int precision = 1;       // E_ver: normal, good, exact
    QString recordAlarm;     // E_Record, 0-5000
    QString repeatInterval;  // E_Space, minutes 0-250
    int workCode = 0;        // E_Workcode (hidden): off, on
    int realTime = 0;        // E_RealTime (hidden): off, on
    int ring = 0;            // E_Ring: off, on
    int updateTemplates = 1; // E_Update: off, on
    int wiegandMode = 0;     // E_Wiegand: Wiegand 26, Tarvo Wiegand, fixed area code
    QString wiegandHead;     // E_wghead, the fixed area code
    QString lockTime;        // E_Locktime, seconds 0-15

    bool operator==(const TerminalParamFields&) const = default;
};

// What the defaults button shows. It differs from the file's read defaults in the repeat
// interval (0) and the Wiegand mode (the second choice).
TerminalParamFields defaultParamFields();

// MachineInfo.dat (store::machineInfoPath()) keeps the parameters dialog's last values in
// section TCParam; this reads and writes that section only, key by key, so the other sections
// and every other line of the file stay as they are.

// Section TCParam, with the read defaults for missing keys (and for integer keys that are
// empty or not a number). Language is never read: it stays -1.
TerminalParamFields readTcParam(const QString& path);
// All sixteen keys: the text fields as typed, the lists as their index (-1 for none).
bool writeTcParam(const QString& path, const TerminalParamFields& f);

} // namespace mirelo::store
