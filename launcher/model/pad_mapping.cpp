/*
 * Keeps, for each mapped pad input, a comma-separated list of controller controls, and carries it
 * to and from the [mapping] section. parse_pad_controls and join_pad_controls give every list read
 * from the file one spelling, which assign and is_default depend on when they compare text. assign
 * moves a control to one input and takes it from the others.
 */
#include "launcher/model/pad_mapping.h"

#include <algorithm>
#include <utility>

#include "launcher/controls/key_names.h"
#include "launcher/model/ini_lines.h"

namespace vantorque::launcher {

namespace {

// In the order of kPadInputNames, and spelled exactly as join_pad_controls would write them; with
// another spelling, a file holding the defaults would not pass is_default.
constexpr std::array<const char*, kMappedInputs> kDefaults = {
    "dpup,lefty-",  "dpdown,lefty+", "dpleft,leftx-", "dpright,leftx+", "a",         "b",          "x",     "y",
    "leftshoulder", "rightshoulder", "lefttrigger",   "righttrigger",   "leftstick", "rightstick", "start", "back"};

constexpr PadActionRow kActionRows[] = {{"cross", "Fire, confirm", "a"},
                                        {"circle", "Jump, cancel", "b"},
                                        {"square", "Psionic attack", "x"},
                                        {"triangle", "Use", "y"},
                                        {"l1", "Choose weapon", "leftshoulder"},
                                        {"r1", "Choose psionic", "rightshoulder"},
                                        {"l2", "Strafe left", "lefttrigger"},
                                        {"r2", "Strafe right", "righttrigger"},
                                        {"select", "Map", "back"},
                                        {"start", "Pause", "start"}};

// Matched after lower-casing, so the left side must be lower case. No right side is itself an
// alias, so the loop in parse_pad_controls replaces a name at most once.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"view", "back"},       {"select", "back"},      {"menu", "start"},        {"lb", "leftshoulder"},
    {"l1", "leftshoulder"}, {"rb", "rightshoulder"}, {"r1", "rightshoulder"},  {"lt", "lefttrigger"},
    {"l2", "lefttrigger"},  {"rt", "righttrigger"},  {"r2", "righttrigger"},   {"dpadup", "dpup"},
    {"dpaddown", "dpdown"}, {"dpadleft", "dpleft"},  {"dpadright", "dpright"}, {"lsright", "leftx+"},
    {"lsleft", "leftx-"},   {"lsdown", "lefty+"},    {"lsup", "lefty-"},       {"rsright", "rightx+"},
    {"rsleft", "rightx-"},  {"rsdown", "righty+"},   {"rsup", "righty-"}};

// Looks only at the first kMappedInputs names; a pad input beyond them counts as unknown here.
size_t mapped_index(std::string_view input) {
    for (size_t i = 0; i < kMappedInputs; ++i)
        if (input == kPadInputNames[i]) return i;
    return kMappedInputs;
}

bool is_pad_action(size_t index) {
    return std::any_of(std::begin(kActionRows), std::end(kActionRows),
                       [&](const PadActionRow& row) { return mapped_index(row.input) == index; });
}

}  // namespace

std::span<const PadActionRow> pad_action_rows() { return kActionRows; }

PadMapping::PadMapping(std::filesystem::path file) : path(std::move(file)) { reset(); }

std::optional<std::string> PadMapping::assign(std::string_view input, std::string_view source) {
    const size_t target = mapped_index(input);
    if (target >= kMappedInputs) return std::nullopt;
    // Aliases are not resolved here, so the source has to be a control's full name, "leftshoulder"
    // rather than "lb", to be found in the other lists.
    const std::string taken = to_lower_ascii(trim_blanks(source));
    const std::vector<std::string> old = parse_pad_controls(sources[target]);
    std::optional<std::string> exchanged;
    for (size_t m = 0; m < kMappedInputs; ++m) {
        if (m == target) continue;
        std::vector<std::string> list = parse_pad_controls(sources[m]);
        const auto kept = std::remove(list.begin(), list.end(), taken);
        if (kept == list.end()) continue;
        list.erase(kept, list.end());
        // Only an action left with no control is compensated, and only once, with the target's
        // first old control. From the defaults, giving "b" to cross empties circle, which gets "a"
        // and is returned. Giving "dpup" to cross just leaves "lefty-" on up. If the target's
        // first control was already the one taken, handing it on would put it on two inputs.
        if (list.empty() && is_pad_action(m) && !old.empty() && old.front() != taken && !exchanged) {
            list.push_back(old.front());
            exchanged = kPadInputNames[m];
        }
        sources[m] = join_pad_controls(list);
    }
    sources[target] = taken;
    return exchanged;
}

std::string PadMapping::first_control(std::string_view input) const {
    const size_t index = mapped_index(input);
    if (index >= kMappedInputs) return {};
    const std::vector<std::string> list = parse_pad_controls(sources[index]);
    return list.empty() ? std::string() : list.front();
}

void PadMapping::reset() {
    for (size_t i = 0; i < kMappedInputs; ++i) sources[i] = kDefaults[i];
}

// Compares text, so the same controls in another order count as a change.
bool PadMapping::is_default() const {
    for (size_t i = 0; i < kMappedInputs; ++i)
        if (sources[i] != kDefaults[i]) return false;
    return true;
}

std::vector<std::string> parse_pad_controls(std::string_view text) {
    std::vector<std::string> out;
    // The last piece ends at the text's end, and start then passes the size and stops the loop.
    // "LB, none,a" gives "leftshoulder" and "a".
    for (size_t start = 0; start <= text.size();) {
        const size_t comma = std::min(text.find(',', start), text.size());
        std::string piece = to_lower_ascii(trim_blanks(text.substr(start, comma - start)));
        for (const auto& [from, to] : kAliases)
            if (piece == from) piece = to;
        if (!piece.empty() && piece != "none" && piece != "disabled") out.push_back(std::move(piece));
        start = comma + 1;
    }
    return out;
}

std::string join_pad_controls(const std::vector<std::string>& sources) {
    std::string text;
    for (size_t i = 0; i < sources.size(); ++i) text += (i ? "," : "") + sources[i];
    return text;
}

void read_pad_mapping(PadMapping& mapping) {
    // Inputs the file leaves out, or all of them when it cannot be read, keep their defaults.
    mapping.reset();
    const std::optional<TextLines> lines = read_text_lines(mapping.path);
    if (!lines) return;
    for_each_ini_pair(*lines, true, [&](std::string_view section, std::string_view key, std::string_view value) {
        const size_t index = mapped_index(key);
        if (section == "mapping" && index < kMappedInputs)
            mapping.sources[index] = join_pad_controls(parse_pad_controls(value));
    });
}

bool write_pad_mapping(const PadMapping& mapping) {
    std::optional<TextLines> lines = read_text_lines(mapping.path);
    if (!lines) return false;
    std::vector<IniPair> pairs;
    // An empty list is written as "none", which parse_pad_controls drops again on reading.
    for (size_t i = 0; i < kMappedInputs; ++i)
        pairs.emplace_back(kPadInputNames[i], mapping.sources[i].empty() ? "none" : mapping.sources[i]);
    // Strict as in read_pad_mapping, so both agree on which line opens the section.
    update_ini_section(*lines, "mapping", pairs, 0, true);
    return write_text_lines(mapping.path, *lines);
}

}  // namespace vantorque::launcher
