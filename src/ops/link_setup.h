#pragma once
#include "link/transport.h"
#include "store/settings.h"

#include <QString>

namespace mirelo::ops {

// What the link waits for, from the settings held in memory: COM_RespTimeout seconds of serial
// silence, NET_RespTimeout seconds per TCP byte, 3000 ms to connect.
link::LinkSettings linkSettingsFrom(const store::Settings& s);

// The trace folder of a program folder ("<AppDir>Log").
QString traceDirOf(const QString& appDir);

} // namespace mirelo::ops
