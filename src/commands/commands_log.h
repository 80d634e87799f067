#pragma once
// Developers' diagnostics of the command routines, silent unless QT_LOGGING_RULES turns them
// on (e.g. "mirelo.commands.debug=true"). What the operator sees are the information lines.
#include <QLoggingCategory>

namespace mirelo::commands {

// Commands the terminal refused or that failed on the link, and batches asked for again.
Q_DECLARE_LOGGING_CATEGORY(lcCommands)

} // namespace mirelo::commands
