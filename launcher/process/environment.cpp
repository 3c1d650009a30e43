/*
 * Turns the process's environment into name and value pairs, merges a child's settings over them
 * and renders the result as strings. Data runs from read_environment through merge_environment to
 * environment_block in vectors rather than a map, which keeps the order and lets repeated names
 * through.
 */
#include "launcher/process/environment.h"

#include <cstdlib>

#include "platform/command_quote.h"

extern char** environ;

namespace vantorque::launcher {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

}  // namespace

Environment read_environment() {
    Environment pairs;
    // The environ pointer itself can be null, as after clearenv; the result is then empty.
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        // "A=b=c" gives "A" and "b=c"; "=C:=x" gives "=C:" and "x".
        const size_t equals = text.size() > 1 ? text.find('=', 1) : std::string::npos;
        if (equals == std::string::npos)
            pairs.emplace_back(text, std::string());
        else
            pairs.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    return pairs;
}

Environment merge_environment(const Environment& inherited, const Environment& set,
                              const std::vector<std::string>& removals) {
    Environment merged;
    for (const EnvironmentPair& pair : inherited) {
        bool dropped = false;
        // Removals touch inherited pairs alone: a name both set and removed still reaches the
        // child with its set value.
        for (const EnvironmentPair& s : set) dropped = dropped || same_name(pair.first, s.first);
        for (const std::string& r : removals) dropped = dropped || same_name(pair.first, r);
        if (!dropped) merged.push_back(pair);
    }
    merged.insert(merged.end(), set.begin(), set.end());
    return merged;
}

std::vector<std::string> environment_block(const Environment& pairs) {
    std::vector<std::string> block;
    for (const EnvironmentPair& pair : pairs) block.push_back(pair.first + "=" + pair.second);
    return block;
}

// Changes environ in place, so it must not run while another thread is in read_environment.
void unset_environment_variable(const std::string& name) { ::unsetenv(name.c_str()); }

std::string quote_argument(const std::string& text) { return host_quote_argument(text); }

}  // namespace vantorque::launcher
