#include "link/link_log.h"

namespace mirelo::link {

// Warnings and above only by default: the link logs nothing above debug, so it stays silent.
Q_LOGGING_CATEGORY(lcLink, "mirelo.link", QtWarningMsg)

} // namespace mirelo::link
