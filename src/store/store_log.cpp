#include "store/store_log.h"

namespace mirelo::store {

// Warnings and above only by default: the store logs nothing above debug.
Q_LOGGING_CATEGORY(lcDb, "mirelo.db", QtWarningMsg)

} // namespace mirelo::store
