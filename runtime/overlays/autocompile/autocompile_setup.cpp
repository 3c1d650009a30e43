// The overlay set-up of start-up: the capture store's place, the loader, the blocklist,
// the toolchain and tier, and the command the worker runs. No command is ever a shell
// line: the local one is built as words, a configured one split into words.
#include "overlays/autocompile/autocompile_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/bios/bios_module.h"
#include "overlays/autocompile/autocompile.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_names.h"
#include "platform/spawn.h"

namespace fs = std::filesystem;

namespace {

// Settles at start-up where captures are stored, which compiler tier applies and which command
// compiles overlays, then passes the results to the capture store, the loader and the autocompile
// worker. setup_overlay_autocompile drives this in a fixed order: store path, history, loader,
// toolchain, tier, command. It reaches the capture store through the function pointers kept here,
// so overlay_setup_use_capture_links has to run first or those steps are skipped. The command ends
// up either as a word list over the bundled toolchain or as one configured string; with neither,
// the worker is left unconfigured.
OverlayCaptureLinks links{};

// Present and its first character not "0".
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to nothing counts as set, since its first character is the terminator and not
    // '0'; "0" and "01" both count as unset.
    return v && v[0] != '0';
}
// Present and non-empty.
const char* env_text(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] ? v : nullptr;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    // The error_code overload keeps a failed probe from throwing; a path that cannot be examined
    // reads as missing.
    return !path.empty() && fs::exists(path, ec);
}

// Reads at most limit bytes. A file that cannot be opened leaves gcount at 0 and gives an empty
// string, so callers treat missing and empty files alike.
std::string read_file(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string text(limit, '\0');
    in.read(text.data(), std::streamsize(limit));
    text.resize(size_t(in.gcount()));
    return text;
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n\v\f");
    // An all-blank string has to leave here, because substr with npos as its start would throw.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n\v\f") - b + 1);
}

// Matches whole names, case included. Any other text gives the fallback, so a misspelt setting
// changes nothing.
int backend_of(const std::string& name, int fallback) {
    if (name == "gcc") return kBackendGcc;
    if (name == "tcc") return kBackendTcc;
    if (name == "auto-no-gcc") return kBackendAutoNoGcc;
    if (name == "auto") return kBackendAuto;
    return fallback;
}

// compiler.txt's first line when it names an existing path.
std::string named_compiler(const std::string& root) {
    std::string line = read_file(root + "/compiler.txt", 4096);
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
    // An empty result means no compiler was named, and the set-up then looks for gcc on PATH.
    return file_exists(line) ? line : std::string();
}

}  // namespace

// The struct is copied, so the caller's own need not outlive the call; null puts back the empty
// links.
void overlay_setup_use_capture_links(const OverlayCaptureLinks* l) { links = l ? *l : OverlayCaptureLinks{}; }

std::string overlay_resolve_path(const std::string& base, const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return (fs::path(base) / path).string();
}

// Reads KEY=value lines. Unknown keys and lines without '=' are ignored, and when a key is
// repeated the last one wins.
OverlayEnvValues overlay_env_file_values(const std::string& text) {
    OverlayEnvValues v;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = trim(text.substr(at, end - at));
        // Moved on before the checks below, so that each continue still advances; after a last
        // line without a newline it lands past the end and stops the loop.
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        // Only the first '=' splits the line, so a value may contain more of them.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        // One pair of matching quotes is removed, and blanks inside them survive because the trim
        // came earlier. A single quote character on its own is shorter than 2 and stays as it is.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        if (key == "PSX_OVERLAY_CAPTURES") {
            // The flag tells a key that is present but empty from an absent one: such a file still
            // ends the search in overlay_capture_store_path.
            v.has_captures = true;
            v.captures = value;
        } else if (key == "PSX_OVERLAY_CAPTURE_ROOT") {
            v.has_root = true;
            v.root = value;
        }
    }
    return v;
}

// Either environment variable being non-empty means no env file is read, and its relative path
// counts from project_dir. A full captures path outranks a root folder, and with neither the store
// falls back to data_dir.
std::string overlay_capture_store_path(const std::string& project_dir, const std::string& program_dir,
                                       const std::string& data_dir, const std::string& game_id) {
    std::string captures, root, base = project_dir;
    if (const char* c = env_text("PSX_OVERLAY_CAPTURES")) captures = c;
    if (const char* r = env_text("PSX_OVERLAY_CAPTURE_ROOT")) root = r;
    if (captures.empty() && root.empty()) {
        // Order is priority: the project's two files come first, then one per folder climbing from
        // the program's folder, eight levels at most.
        std::vector<fs::path> files = {fs::path(project_dir) / ".morvelant.env", fs::path(project_dir) / ".env"};
        fs::path dir = program_dir;
        for (int level = 0; level < 8; ++level) {
            files.push_back(dir / ".morvelant.env");
            // At the filesystem root, or once a relative path is used up, there is no parent left
            // to climb to.
            if (!dir.has_relative_path()) break;
            dir = dir.parent_path();
        }
        for (const fs::path& file : files) {
            const OverlayEnvValues v = overlay_env_file_values(read_file(file.string(), 1 << 20));
            // A missing file reads as empty text and is passed over here. The first file with
            // either key settles both values; later files are not merged in.
            if (!v.has_captures && !v.has_root) continue;
            captures = v.captures;
            root = v.root;
            // Relative values count from the folder of the file that named them, not from the
            // project.
            base = file.parent_path().string();
            break;
        }
    }
    const std::string fallback = (fs::path(data_dir) / "overlay_captures.json").lexically_normal().string();
    std::string store = fallback;
    if (!captures.empty()) store = overlay_resolve_path(base, captures);
    else if (!root.empty()) store = (fs::path(overlay_resolve_path(base, root)) / game_id / "overlay_captures.json").string();
    const fs::path parent = fs::path(store).parent_path();
    std::error_code ec;
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) {
        std::fprintf(stderr, "morvelant: cannot create overlay capture store %s: %s\n", parent.string().c_str(),
                     ec.message().c_str());
        // A chosen folder that cannot be made costs only the choice: the store moves to the data
        // folder and start-up goes on.
        return fallback;
    }
    return fs::path(store).lexically_normal().string();
}

// The environment outranks the configured name, and both auto forms are settled here, so the
// result is always gcc or tcc. With "gcc" configured, "auto" in the environment and no gcc at
// hand, the answer is tcc.
int overlay_backend_resolve(const std::string& configured, bool gcc_toolchain_available) {
    int backend = backend_of(configured, kBackendAuto);
    if (const char* e = std::getenv("PSX_OVERLAY_BACKEND")) backend = backend_of(e, backend);
    // This form takes tcc even when a gcc toolchain is available.
    if (backend == kBackendAutoNoGcc) return kBackendTcc;
    if (backend == kBackendAuto) return gcc_toolchain_available ? kBackendGcc : kBackendTcc;
    return backend;
}

const char* overlay_backend_name(int backend) {
    switch (backend) {
    case kBackendGcc: return "gcc";
    case kBackendTcc: return "tcc";
    case kBackendAutoNoGcc: return "auto-no-gcc";
    default: return "auto";
    }
}

// Rejects a toolchain only on proof of a mismatch. An empty folder, a zero hash, an unreadable
// header or one without the name or a number after it all count as fresh.
bool overlay_toolchain_fresh(const std::string& include_dir, uint32_t codegen_hash) {
    if (include_dir.empty() || codegen_hash == 0) return true;
    const std::string header = include_dir + "/overlay_codegen_hash.h";
    // The macro's name and number have to lie within the first 1023 bytes to be seen.
    const std::string text = read_file(header, 1023);
    const size_t at = text.find("PSX_OVERLAY_CODEGEN_HASH");
    if (at == std::string::npos) return true;
    const char* start = text.c_str() + at + std::strlen("PSX_OVERLAY_CODEGEN_HASH");
    char* end = nullptr;
    // Base 0 accepts hexadecimal with 0x as well as decimal, and leading blanks are skipped; end
    // stays at start when no number follows the name.
    const unsigned long named = std::strtoul(start, &end, 0);
    if (end == start || named == codegen_hash) return true;
    overlay_autocompile_report(
        "stale overlay toolchain: %s names codegen hash 0x%08lx but this runtime was built with 0x%08x, so compiled "
        "shards would land in a cache directory the runtime never reads and every overlay would stay interpreted. "
        "Restage overlay_toolchain/ from the framework this runtime was built against (morvelant_cli.py rebuild, "
        "or tools/release_stage.py).",
        header.c_str(), named, codegen_hash);
    return false;
}

// Builds paths by fixed layout and checks only Python's existence. The captures, game_toml,
// out_dir, cps and gcc fields are left for the caller to fill.
OverlayToolchain overlay_toolchain_at(const std::string& program_dir) {
    OverlayToolchain tc;
    tc.root = (fs::path(program_dir) / "overlay_toolchain").string();
    // The bundled Python, else the system's python3, as the BIOS module build finds it.
    tc.python = tc.root + "/python/bin/python3";
    char found[4096];
    // If PATH has no python3 either, the bundled path stays in place, and the set-up's file check
    // then finds the toolchain unusable.
    if (!file_exists(tc.python) && platform_find_on_path("python3", found, sizeof found)) tc.python = found;
    tc.script = tc.root + "/compile_overlays.py";
    tc.include = tc.root + "/include";
    tc.recompiler = tc.root + "/morvelant-game";
    tc.tcc = tc.root + "/tcc/tcc";
    return tc;
}

// Each element is one argument, so paths with spaces need no quoting. The captures and out_dir
// fields must be filled before this is called.
std::vector<std::string> overlay_compile_command(const OverlayToolchain& tc, const char* compiler) {
    std::vector<std::string> words = {tc.python,        tc.script,     "--captures",     tc.captures,
                                      "--game-toml",    tc.game_toml.empty() ? "game.toml" : tc.game_toml,
                                      "--recompiler",   tc.recompiler, "--runtime-include", tc.include,
                                      "--project-root", tc.root,       "--out-dir",      tc.out_dir};
    if (tc.cps) words.push_back("--cps");
    words.insert(words.end(), {"--compiler", compiler});
    // The tcc path is always passed, while --gcc appears only when compiler.txt named a compiler.
    if (std::strcmp(compiler, "tcc") == 0) words.insert(words.end(), {"--tcc", tc.tcc});
    else if (!tc.gcc.empty()) words.insert(words.end(), {"--gcc", tc.gcc});
    return words;
}

// The store, history and loader are set up whatever becomes of the compiler: the early returns
// further down skip only the worker.
void setup_overlay_autocompile(const OverlaySetupInputs& in) {
    const std::string cache = (fs::path(in.data_dir) / "cache").string();
    // The loader takes the cache root's canonical form once, at its start: the folder has
    // to be there before any compile makes it, or no publication would ever be taken.
    std::error_code made;
    fs::create_directories(cache, made);
    std::string store = overlay_capture_store_path(in.project_dir, in.program_dir, in.data_dir, in.game_id);
    // The setter may refuse a path, as when it is too long. The data folder's default is tried
    // next, and a second refusal ends the set-up with an exception.
    if (links.set_store_path && !links.set_store_path(store.c_str())) {
        store = (fs::path(in.data_dir) / "overlay_captures.json").string();
        if (!links.set_store_path(store.c_str())) throw std::runtime_error("overlay capture path exceeds runtime limit");
    }
    if (links.set_enabled) links.set_enabled(true);
    std::printf("morvelant: additive overlay capture store = %s (+ .d history)\n", store.c_str());
    std::string history;
    if (in.durable_history && !in.history_dir.empty()) {
        const fs::path folder = fs::path(in.project_dir) / in.history_dir;
        std::error_code ec;
        fs::create_directories(folder, ec);
        // A folder that cannot be made leaves history empty, which reaches history_init as null;
        // the durable flag is passed on unchanged.
        if (ec) std::fprintf(stderr, "morvelant: cannot create overlay capture history %s: %s\n",
                             folder.string().c_str(), ec.message().c_str());
        else history = folder.string();
    }
    if (links.history_init) links.history_init(in.durable_history, history.empty() ? nullptr : history.c_str(),
                                               in.game_id.c_str());
    overlay_loader_init(cache.c_str(), in.game_id.c_str(), in.config_hash);
    for (uint32_t pc : in.native_block) overlay_native_block_add(pc);
    if (!in.native_block.empty())
        std::printf("morvelant: overlay native blocklist seeded with %zu entr%s\n", in.native_block.size(),
                    in.native_block.size() == 1 ? "y" : "ies");
    // Automatic capture stays off until the worker has accepted a command at the end, so each
    // early return leaves it off.
    if (links.set_auto) links.set_auto(false);

    OverlayToolchain tc = overlay_toolchain_at(in.program_dir);
    tc.captures = store;
    tc.game_toml = in.game_toml;
    tc.out_dir = cache;
    tc.cps = in.cps_build;
    // Python is no part of the toolchain here (the system's serves), so the script marks it.
    std::error_code ec;
    bool usable = fs::is_regular_file(tc.python, ec);
    // A missing Python merely makes the toolchain unusable. Any other error, such as a folder that
    // may not be searched, is thrown rather than taken for absence.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw std::runtime_error("cannot look for the overlay toolchain's python: " + ec.message());
    usable = usable && fs::is_regular_file(tc.script, ec);
    // The hash check runs only when both files are there, so a missing toolchain is not reported
    // as stale; the variable skips the check altogether.
    if (usable && !env_set("PSX_OVERLAY_ALLOW_STALE_TOOLCHAIN"))
        usable = overlay_toolchain_fresh(tc.include, overlay_codegen_hash());
    tc.gcc = usable ? named_compiler(tc.root) : std::string();
    // A configured gcc command is not enough for auto to choose gcc: a compiler must also be named
    // in compiler.txt or found on PATH.
    const bool gcc_available = (in.gcc_cmd_set || usable) && (!tc.gcc.empty() || gcc_on_path());
    const int backend = overlay_backend_resolve(in.backend, gcc_available);

    // At most one of these two is filled, and the choice between the two configure calls at the
    // end rests on that.
    std::vector<std::string> local;
    std::string configured;
    if (backend == kBackendTcc) {
        // A configured command outranks the bundled toolchain in either tier, and is used even
        // when that toolchain is unusable.
        if (in.tcc_cmd_set) {
            configured = in.tcc_cmd;
        } else if (!usable) {
            std::printf("morvelant: tcc tier active but no bundled toolchain at %s (overlay gaps -> interpreter)\n",
                        tc.root.c_str());
        } else {
            local = overlay_compile_command(tc, "tcc");
            std::printf("morvelant: tcc tier using bundled toolchain (%s)\n", tc.root.c_str());
        }
    } else if (in.gcc_cmd_set) {
        configured = in.gcc_cmd;
    } else if (usable) {
        local = overlay_compile_command(tc, "gcc");
        std::printf("morvelant: gcc tier using bundled toolchain (%s) with %s\n", tc.root.c_str(),
                    tc.gcc.empty() ? "gcc from PATH" : tc.gcc.c_str());
    }
    if (const char* over = env_text("PSX_OVERLAY_AUTOCOMPILE_CMD")) {
        configured = over;
        // The local words must go, since a non-empty list would win over the configured string
        // below. The tier keeps its value but now serves only the final message.
        local.clear();
        std::printf("morvelant: overlay autocompile command overridden by environment\n");
    }
    // Tested after the store and loader are ready, so captures and existing cache entries do not
    // depend on this switch.
    if (env_set("PSX_OVERLAY_AUTOCOMPILE_OFF")) {
        std::printf("morvelant: overlay autocompile disabled by environment\n");
        std::fflush(stdout);
        return;
    }
    if (local.empty() && configured.empty()) {
        std::fflush(stdout);
        return;
    }
    overlay_autocompile_set_paths(cache.c_str(), store.c_str());
    overlay_autocompile_set_identity(in.game_id.c_str(), in.config_hash);
    const char* cwd = env_text("PSX_OVERLAY_AUTOCOMPILE_CWD");
    const std::string working = cwd ? cwd : in.project_dir;
    // The local command goes over as words, so a project path with a space is not split again;
    // only a configured string needs splitting.
    const int set = local.empty() ? overlay_autocompile_configure(configured.c_str(), working.c_str())
                                  : overlay_autocompile_configure_words(local, working.c_str());
    // A zero result means the command was not accepted, and automatic capture then stays off.
    if (set) {
        if (links.set_auto) links.set_auto(true);
        std::printf("morvelant: overlay autocompile enabled (%s); cache=%s; captures=%s\n",
                    overlay_backend_name(backend), cache.c_str(), store.c_str());
    }
    std::fflush(stdout);
}
