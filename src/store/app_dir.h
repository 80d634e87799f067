#pragma once
#include <QString>

namespace mirelo::store {

// The program folder, always with a trailing "/": MIRELO_HOME when set, else the executable's
// folder when writable, else the per-user data folder. Set once at start-up (or by --home).
QString appDir();
void setAppDir(const QString& dir);
QString resolveAppDir(const QString& explicitHome = {});

// MachineInfo.dat in the program folder: the last values of the terminal settings dialogs,
// one section per dialog (TCParam, RingTime, DoorTime<n>, DoorGroup<n>).
QString machineInfoPath();

} // namespace mirelo::store
