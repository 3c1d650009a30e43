/* Windows command-line quoting (the form CommandLineToArgvW reverses), kept as pure text
 * functions: the relaunch joins its arguments with it, and the start of another back end
 * with a disc quotes every element. */
#ifndef VT_PLATFORM_COMMAND_QUOTE_H
#define VT_PLATFORM_COMMAND_QUOTE_H
#include <string>
#include <vector>

/* `arg` inside double quotes: n backslashes before a quote become 2n + 1 and the quote,
 * n backslashes at the end become 2n before the closing quote, others stay. */
std::string host_quote_argument(const std::string& arg);
/* The relaunch form: an argument that is not empty and holds no blank, tab, newline,
 * vertical tab or double quote is copied as it is; any other is quoted. */
std::string host_command_argument(const std::string& arg);

extern "C" {
/* The arguments joined by one blank in the relaunch form; malloc'd (caller frees), null
 * when out of memory. A null argument counts as empty. */
char* host_build_command_line(int argc, const char* const* argv);
}

/* The start of another back end with a disc: [program, "--disc", disc, forwarded...],
 * every element quoted. */
std::string host_relaunch_disc_command(const std::string& program, const std::string& disc,
                                       const std::vector<std::string>& forwarded);

#endif
