#pragma once
// Developers' diagnostics of the link layer, silent unless QT_LOGGING_RULES turns them on
// (e.g. "mirelo.link.debug=true"). The operator's record of the conversation is the day's
// trace file, never these.
#include <QLoggingCategory>

namespace mirelo::link {

// Opens and closes (each visit of a terminal is a new connection), exchanges and their errors.
Q_DECLARE_LOGGING_CATEGORY(lcLink)

} // namespace mirelo::link
