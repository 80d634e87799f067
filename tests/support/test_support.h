#pragma once
#include <QString>

namespace mirelo::testing {

// A fresh, empty folder for one test; removed when the process ends.
QString makeTempDir();

} // namespace mirelo::testing
