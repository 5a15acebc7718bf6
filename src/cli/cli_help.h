#pragma once
// What `ruvo-cli --help`, `ruvo-cli help [COMMAND]` and `ruvo-cli COMMAND --help` print.

#include "cli.h"

namespace ruvo::cli {

// The tool's usage: one line of purpose per command.
QString ToolHelp(const QList<Command>& commands);
// One command's synopsis, purpose and options with a sentence each; empty for an unknown command.
QString CommandHelp(const Command& command);
// Whether the arguments of a command ask for its help.
bool AsksForHelp(const QStringList& args);

} // namespace ruvo::cli
