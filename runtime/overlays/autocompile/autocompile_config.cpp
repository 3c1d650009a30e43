// The worker's configuration: the command checked before any run (its length, its
// program on PATH, the paths it names), the degraded reason, and the status object.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "overlays/autocompile/autocompile_internal.h"
#include "platform/spawn.h"

namespace autocompile {

// Makes the record on the first call; C++ runs that initialisation once even when two threads
// arrive together. The object is not deleted, so a thread still running at exit keeps a valid lock
// and condition variable.
Worker& worker() {
    static Worker* w = new Worker;  // lives as long as the program, threads and all
    return *w;
}

}  // namespace autocompile

using namespace autocompile;

namespace {

// Follows symbolic links, so a dangling one counts as absent. A folder passes as well as a file,
// and a stat that fails for another reason, such as a folder that may not be searched, also reads
// as absent.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Rebuilds a command line to measure its length: one blank between words, none in front. The words
// "a" and "bc" give "a bc", 4 characters. Quotes are not put back.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// Joins a relative path to the folder as plain text, without tidying "..": "/w" and "tools/x" give
// "/w/tools/x". An absolute path, an empty path or an empty folder returns the path as it came,
// which leaves a relative one to the process's own working directory.
std::string resolve_in(const std::string& dir, const std::string& path) {
    if (path.empty() || path[0] == '/' || dir.empty()) return path;
    return dir + "/" + path;
}

// The program: a word with a slash names a file (from the working folder), any other is
// looked up on PATH. Empty when there is none.
std::string find_program(const std::string& word, const std::string& dir) {
    if (word.find('/') != std::string::npos) {
        const std::string path = resolve_in(dir, word);
        // A file that is there but may not be executed counts as not found, so the caller reports
        // it before any run is tried.
        return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
    }
    char found[4096];
    return platform_find_on_path(word.c_str(), found, sizeof found) ? std::string(found) : std::string();
}

// The value of "--option VALUE" or "--option=VALUE"; empty when absent.
std::string option_value(const std::vector<std::string>& words, const char* option) {
    const size_t n = std::strlen(option);
    // Starts at 1 because word 0 is the program. The first match wins, even if the option is
    // repeated later.
    for (size_t i = 1; i < words.size(); ++i) {
        // An option that is the last word has no value after it and reads as empty, the same as an
        // absent option.
        if (words[i] == option) return i + 1 < words.size() ? words[i + 1] : std::string();
        // The test for '=' right after the name keeps a longer option with the same beginning from
        // matching. For "--recompiler=/a/b", n is 12, character 12 is '=' and the value is taken
        // from 13 on.
        if (words[i].compare(0, n, option) == 0 && words[i].size() > n && words[i][n] == '=') return words[i].substr(n + 1);
    }
    return {};
}

// Warns about missing paths but does not refuse the command: configure still returns 1 afterwards.
// It reads the words and working folder from the record, so both must be stored before the call.
void check_paths(const Worker& w) {
    for (const char* option : {"--recompiler", "--runtime-include"}) {
        const std::string value = option_value(w.words, option);
        if (value.empty()) continue;
        const std::string resolved = resolve_in(w.working, value);
        if (exists(resolved)) continue;
        // The report keeps one reason, so when both paths are missing the reason names
        // --recompiler, while the console warning below is printed for each.
        overlay_autocompile_report(
            "overlay autocompile cannot start: %s \"%s\" does not exist (resolved to \"%s\"). Every compile will "
            "fail and overlay execution will stay in the interpreter. Fix the path in [runtime] "
            "overlay_autocompile_cmd, or build the recompiler where it points.",
            option, value.c_str(), resolved.c_str());
        std::printf(
            "morvelant: WARNING: overlay autocompile %s \"%s\" does not exist (resolved to \"%s\").\n"
            "  Every overlay compile will fail and execution will stay in the interpreter.\n"
            "  Query the debug server's autocompile_status (\"degraded_reason\") to see this without a console.\n",
            option, value.c_str(), resolved.c_str());
        std::fflush(stdout);
    }
}

// Shared end of both configure calls. The length comes separately from the words because an
// overlong command arrives here unsplit, with an empty vector, and must still be refused for its
// size.
int configure(std::vector<std::string> words, size_t length, const char* working_dir) {
    Worker& w = worker();
    w.working = working_dir ? std::string(working_dir).substr(0, AUTOCOMPILE_PATH_LIMIT) : std::string();
    // Cleared before any check, so each early return leaves autocompile unconfigured instead of
    // running the previous command.
    w.words.clear();
    w.program.clear();
    if (length > AUTOCOMPILE_COMMAND_LIMIT) {
        std::fprintf(stderr,
                     "morvelant: overlay autocompile command is %zu chars, over the %zu-char limit; autocompile "
                     "DISABLED. Shorten the command (an @file for long --force-interior lists) instead of relying "
                     "on truncation.\n",
                     length, size_t(AUTOCOMPILE_COMMAND_LIMIT));
        return 0;
    }
    // Until this is set, poll and kill return at once. It is set even for an empty command, and
    // stays set until reset.
    w.lock_made = true;
    if (words.empty()) return 0;
    // The working folder is already stored above, because a program named with a slash is looked
    // up from it.
    w.program = find_program(words[0], w.working);
    if (w.program.empty()) {
        overlay_autocompile_report(
            "overlay autocompile interpreter \"%s\" does not resolve on PATH; every compile run will fail and "
            "overlay execution will stay in the interpreter.",
            words[0].c_str());
        std::printf("morvelant: overlay autocompile interpreter '%s' does not resolve on PATH \xE2\x80\x94 every compile "
                    "run will fail.\n",
                    words[0].c_str());
        w.program = words[0];  // every start then fails and backs off, as the message says
    } else {
        std::printf("morvelant: overlay autocompile interpreter: %s\n", w.program.c_str());
    }
    std::fflush(stdout);
    // Moved last, since the lookup and the messages above still read words[0]. From here on the
    // ops table answers that a command is configured.
    w.words = std::move(words);
    check_paths(w);
    return 1;
}

}  // namespace

int overlay_autocompile_configure_words(const std::vector<std::string>& words, const char* working_dir) {
    // The joined length puts this command under the same 8191-character limit as one given as
    // text.
    return configure(words, joined(words).size(), working_dir);
}

extern "C" {

int overlay_autocompile_configure(const char* command, const char* working_dir) {
    const std::string text = command ? command : "";
    std::vector<std::string> words;
    // An overlong text is not split at all; configure then refuses it by its length. A split that
    // fails therefore means an unclosed quote.
    if (text.size() <= AUTOCOMPILE_COMMAND_LIMIT && !overlay_split_command(text, &words)) {
        overlay_autocompile_report("overlay autocompile command has an unclosed double quote; autocompile is off.");
        std::fprintf(stderr, "morvelant: overlay autocompile command has an unclosed double quote; autocompile "
                             "DISABLED.\n");
        // Passing no words drops any earlier command and returns 0, so a bad command does not
        // leave the old one active.
        return configure({}, 0, working_dir);
    }
    return configure(std::move(words), text.size(), working_dir);
}

void overlay_autocompile_set_paths(const char* cache_dir, const char* captures_path) {
    Worker& w = worker();
    // Null becomes empty, and an empty folder is left out of the child's environment. Longer paths
    // are cut at 511 characters.
    w.cache = std::string(cache_dir ? cache_dir : "").substr(0, AUTOCOMPILE_PATH_LIMIT);
    w.captures = std::string(captures_path ? captures_path : "").substr(0, AUTOCOMPILE_PATH_LIMIT);
}

void overlay_autocompile_set_identity(const char* game_id, uint32_t config_hash) {
    char hash[16];
    // Eight digits with leading zeros: 0x1a2b is written as 0x00001a2b, 10 characters and the
    // terminator, which fits the 16 bytes.
    std::snprintf(hash, sizeof hash, "0x%08x", config_hash);
    // Replaces the whole list, so a second call leaves no entry of the previous game. The entries
    // are read at the next start; a child already running keeps what it was given.
    worker().identity = {std::string("PSX_OVERLAY_GAME_ID=") + (game_id ? game_id : ""),
                         std::string("PSX_OVERLAY_CONFIG_HASH=") + hash};
}

void overlay_autocompile_report(const char* format, ...) {
    Worker& w = worker();
    if (!w.reason.empty()) return;
    char text[kReasonBytes + 1];
    va_list args;
    va_start(args, format);
    // The text is cut at 599 characters, with the terminator in the last byte.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    w.reason = text;
}

const char* overlay_autocompile_degraded_reason(void) {
    const Worker& w = worker();
    // Points into the record's own string. Since a reason is not replaced once set, the pointer
    // holds until reset clears it.
    return w.reason.empty() ? nullptr : w.reason.c_str();
}

int32_t overlay_autocompile_degraded(const char** reason) {
    const char* r = overlay_autocompile_degraded_reason();
    // The caller may pass null; otherwise it gets an empty string, not null, when nothing is
    // wrong.
    if (reason) *reason = r ? r : "";
    return r ? 1 : 0;
}

int overlay_autocompile_status_json(char* buffer, size_t size) {
    Worker& w = worker();
    static const char* const kStates[] = {"idle", "running", "done"};
    const uint64_t now = now_ms();
    // The comparison keeps the unsigned subtraction from wrapping. With a retry time of 5000 and a
    // clock of 4200 it gives 800; once the clock passes 5000 it gives 0.
    const uint64_t retry = w.retry_not_before > now ? w.retry_not_before - now : 0;
    std::string reason, tail;
    escape_json(w.reason, 712, &reason);
    std::unique_lock<std::mutex> hold(w.lock);
    // Takes the end of the output, at most 900 bytes before escaping, because the latest lines
    // tell most about a failure. The lock is held since the reader thread may be appending.
    escape_json(w.tail.size() > 900 ? w.tail.substr(w.tail.size() - 900) : w.tail, 2048 - 8, &tail);
    const int n = std::snprintf(
        buffer, size,
        "{\"degraded\":%d,\"degraded_reason\":\"%s\",\"configured\":%d,\"state\":\"%s\",\"runs\":%u,\"fails\":%u,"
        "\"rescans\":%u,\"last_exit\":%d,\"consecutive_fails\":%u,\"retry_ms\":%llu,\"shard_ok\":%u,"
        "\"shard_fail\":%u,\"shard_skipped\":%u,\"shard_fail_total\":%u,\"shard_result_seen\":%d,"
        "\"publish_ready\":%u,\"publish_ready_highwater\":%u,\"publish_preparing\":%u,"
        "\"publish_prepare_count\":%u,\"publish_prepare_fail\":%u,\"publish_prepare_retry\":%u,"
        "\"publish_prepare_giveup\":%u,\"publish_prepare_total_us\":%llu,\"publish_prepare_max_us\":%llu,"
        "\"publish_prepare_last_us\":%llu,\"output_tail\":\"%s\"}",
        w.reason.empty() ? 0 : 1, reason.c_str(), w.words.empty() ? 0 : 1, kStates[w.state.load() % 3], w.runs,
        w.fails, w.rescans, w.last_exit.load(), w.consecutive, (unsigned long long)retry, w.shard_ok,
        w.shard_failed, w.shard_skipped, w.shard_fail_total, w.result_seen ? 1 : 0, uint32_t(w.ready.size()),
        w.ready_high, w.preparing, w.prepare_count, w.prepare_fail, w.prepare_retry, w.prepare_giveup,
        (unsigned long long)w.prepare_total_us, (unsigned long long)w.prepare_max_us,
        (unsigned long long)w.prepare_last_us, tail.c_str());
    // snprintf returns the length it needed, without the terminator. For a size of 100, 99 fits
    // and 100 does not.
    return n < 0 || size_t(n) >= size ? -1 : n;
}

void overlay_autocompile_reset(void) {
    // Comes first: it joins the threads, so the fields below can be cleared without the lock.
    overlay_autocompile_kill();
    Worker& w = worker();
    w.words.clear();
    w.program.clear();
    w.working.clear();
    w.cache.clear();
    w.captures.clear();
    w.identity.clear();
    w.reason.clear();
    // Poll and kill do nothing again until the next configure.
    w.lock_made = w.warned = false;
    w.retry_not_before = 0;
    w.runs = w.fails = w.rescans = w.consecutive = w.shard_fail_total = 0;
    w.ready_high = w.prepare_count = w.prepare_fail = w.prepare_retry = w.prepare_giveup = 0;
    w.prepare_total_us = w.prepare_max_us = w.prepare_last_us = 0;
    w.shard_ok = w.shard_failed = w.shard_skipped = 0;
    w.result_seen = false;
    w.tail.clear();
    w.last_exit.store(-1);
}

}  // extern "C"
