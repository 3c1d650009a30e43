// The launcher's view of its own environment: read, merged into a child's, unset. Every
// child gets a whole environment built here, never the inherited one as it is.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace vantorque::launcher {

using EnvironmentPair = std::pair<std::string, std::string>;  // name, value (UTF-8)
using Environment = std::vector<EnvironmentPair>;

// The process's environment in its order. An entry is split at its first "=" after the
// first character (so a name may begin with "="); one without is a name with no value.
Environment read_environment();

// The inherited pairs, in order, but those whose name is set or removed (names compared
// ignoring ASCII letter case), then the set pairs in order.
Environment merge_environment(const Environment& inherited, const Environment& set,
                              const std::vector<std::string>& removals);

// The "name=value" strings a child is handed, in the given order.
std::vector<std::string> environment_block(const Environment& pairs);

// Removes the variable from the launcher's own environment.
void unset_environment_variable(const std::string& name);

// One word of a Windows command line (the form CommandLineToArgvW splits): for the texts
// that show a command; children get their arguments as a vector.
std::string quote_argument(const std::string& text);

}  // namespace vantorque::launcher
