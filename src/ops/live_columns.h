#pragma once
#include <QStringList>

namespace mirelo::ops {

// The columns of the live grid (cxGrid1), in order, shared by the window and the CLI monitor.
// Column 11 holds the verification flags as a number, column 12 the same in words.
QStringList liveColumnObjectNames();          // "cxGrid1DBTableView1Column1" to "...Column12"
QStringList liveColumnDefaultCaptions();      // the built-in captions
QStringList liveColumnCaptions();             // the captions in the current language
inline constexpr int kLiveAttFlagColumn = 10; // the numeric flags, which the CLI leaves out

} // namespace mirelo::ops
