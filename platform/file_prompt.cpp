/*
 * Looks for zenity, then kdialog, and turns the title and filters into the words that tool
 * expects. The tool runs as a child with its standard output sent to a temporary file, which is
 * read once the child has ended and then removed. After a tool is found, any failure is reported
 * as a cancelled prompt, and *out is written only when a path was chosen.
 */
#include "platform/file_prompt.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "platform/child_process.h"
#include "platform/spawn.h"

namespace {

// The first executable of that name in PATH; empty when there is none.
std::string find_on_path(const char* name) {
    char found[4096];
    return platform_find_on_path(name, found, sizeof found) ? std::string(found) : std::string();
}

// "*.cue;*.bin" as the blank-separated list both tools take.
std::string blank_patterns(const std::string& patterns) {
    std::string out = patterns;
    for (char& c : out)
        if (c == ';') c = ' ';
    return out;
}

std::vector<std::string> zenity_words(const std::string& program, const std::string& title,
                                      const platform_file_filters& filters) {
    std::vector<std::string> w = {program, "--file-selection", "--title=" + title};
    // Each filter is an argument of its own, name first: {"Disc", "*.cue;*.bin"} gives
    // "--file-filter=Disc | *.cue *.bin".
    for (const auto& [name, patterns] : filters) w.push_back("--file-filter=" + name + " | " + blank_patterns(patterns));
    return w;
}

std::vector<std::string> kdialog_words(const std::string& program, const std::string& title,
                                       const platform_file_filters& filters) {
    std::string filter;
    // kdialog takes all filters in one argument, patterns first and a newline between entries:
    // "*.cue *.bin|Disc", then "*.iso|Image".
    for (const auto& [name, patterns] : filters) filter += (filter.empty() ? "" : "\n") + blank_patterns(patterns) + "|" + name;
    std::vector<std::string> w = {program, "--title", title, "--getopenfilename", "."};
    if (!filter.empty()) w.push_back(filter);
    return w;
}

}  // namespace

platform_prompt_result platform_prompt_file(const std::string& title, const platform_file_filters& filters,
                                            std::string* out) {
    std::vector<std::string> words;
    if (std::string z = find_on_path("zenity"); !z.empty())
        words = zenity_words(z, title, filters);
    else if (std::string k = find_on_path("kdialog"); !k.empty())
        words = kdialog_words(k, title, filters);
    else
        return PLATFORM_PROMPT_NO_TOOL;

    char capture[] = "/tmp/vt-prompt-XXXXXX";
    // mkstemp writes the final name over the X's, so capture has to be a writable array.
    const int fd = ::mkstemp(capture);
    if (fd < 0) return PLATFORM_PROMPT_CANCELLED;
    ::close(fd);
    std::vector<char*> argv = platform_argv(words);
    platform_spawn_request r{};
    // Points into words, which must stay unchanged until the spawn is done.
    r.program = words[0].c_str();
    r.argv = argv.data();
    r.stdout_path = capture;
    int pid = 0, code = -1, signal = 0;
    // The wait happens only after a successful spawn; otherwise code keeps its -1.
    const bool ran = platform_spawn(&r, &pid) == 0 && platform_spawn_wait(pid, &code, &signal) == 0;
    std::ifstream in(capture, std::ios::binary);
    std::string chosen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(capture);
    if (!ran || code != 0) return PLATFORM_PROMPT_CANCELLED;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    // Output of nothing but line ends counts as no choice.
    if (chosen.empty()) return PLATFORM_PROMPT_CANCELLED;
    *out = chosen;
    return PLATFORM_PROMPT_CHOSEN;
}
