#pragma once
// Runs one command of the command line: sent to the running copy, or, for the commands that
// only read, answered from the store when none runs. Needs no display.
#include "cli/CommandLine.h"

// The exit status: 0 done, 1 failed, 2 wrong use.
int RunCommand(int& argc, char** argv, const cli::TCliRequest& request,
               const QString& instanceName);
