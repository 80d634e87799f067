#pragma once
#include "cli/cli_app.h"

namespace mirelo::cli {

// Entry functions of the commands; the dispatch table is in cli_commands.cpp.
int cmdModel(CliApp& app, const QStringList& args);

} // namespace mirelo::cli
