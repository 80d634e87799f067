#pragma once
#include <QString>

namespace mirelo::store {

// The program folder, always with a trailing "/": MIRELO_HOME when set, else the executable's
// folder when writable and the program is not an installed one, else the per-user data folder.
// Set once at start-up (or by --home).
QString appDir();
void setAppDir(const QString& dir);
QString resolveAppDir(const QString& explicitHome = {});

// MachineInfo.dat in the program folder: the last values of the terminal settings dialogs,
// one section per dialog (TCParam, RingTime, DoorTime<n>, DoorGroup<n>).
QString machineInfoPath();

// Where an installed program finds the files installed with it (language files, NoPhoto.bmp):
// <prefix>/share/mirelo/ for a program in <prefix>/bin, with a trailing "/"; empty when there is
// no such folder (a build tree, a portable folder).
QString installedDataDir();

} // namespace mirelo::store
