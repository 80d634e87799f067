#include "commands/commands_log.h"

namespace mirelo::commands {

// Warnings and above only by default: the routines log nothing above debug.
Q_LOGGING_CATEGORY(lcCommands, "mirelo.commands", QtWarningMsg)

} // namespace mirelo::commands
