#pragma once
// Subcommands of the ember tool: each takes its own argv (argv[0] is the command name) and returns the
// process exit code (0 success, 1 failure of the operation, 2 wrong usage).
namespace ember {
}
