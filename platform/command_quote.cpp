/*
 * Turns arguments into Windows command-line text. host_quote_argument does the escaping,
 * host_command_argument applies it only where needed, and the two line builders join the results
 * with blanks.
 */
#include "platform/command_quote.h"

#include <cstdlib>
#include <cstring>

std::string host_quote_argument(const std::string& arg) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // One backslash before a quote becomes three: two read back as the backslash, the
            // third escapes the quote.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string host_command_argument(const std::string& arg) {
    // An empty argument left unquoted would vanish from the line and shift those after it.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    return host_quote_argument(arg);
}

extern "C" char* host_build_command_line(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        line += host_command_argument(argv && argv[i] ? argv[i] : "");
    }
    char* out = static_cast<char*>(std::malloc(line.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, line.c_str(), line.size() + 1);
    return out;
}

std::string host_relaunch_disc_command(const std::string& program, const std::string& disc,
                                       const std::vector<std::string>& forwarded) {
    std::string line = host_quote_argument(program) + " " + host_quote_argument("--disc") + " " +
                       host_quote_argument(disc);
    for (const std::string& a : forwarded) line += " " + host_quote_argument(a);
    return line;
}
