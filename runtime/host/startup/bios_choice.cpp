/*
 * Finds the BIOS image to boot and readies a backend for it. select_bios resolves a named file
 * through resolve_bios_path, or takes the one remembered in bios.cfg, and hands it to
 * prepare_bios_backend. When that file is absent or refused, the outcome is the build's own image,
 * a file the player picks, or an empty path, which tells the caller that no BIOS was selected. The
 * cache root is shared state that stays empty until select_bios has run.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/bios/bios_module.h"
#include "core/dispatch/backend.h"
#include "devices/boot/bios_ident.h"
#include "devices/boot/preboot_host.h"
#include "host/files/host_paths.h"
#include "host/host_messages.h"
#include "host/startup/media_choice.h"

namespace {

std::string g_cache_root;
const char* const kOwnImage = "bios/openbios.bin";

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Falls back to the path as given when the current folder cannot be read, so callers need no error
// branch.
fs::path absolute_or_same(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return ec ? p : abs;
}

// Why a named BIOS file cannot be read ("does not exist", "is a folder", "cannot be
// read: Permission denied"); empty when it can.
std::string bios_file_problem(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (!fs::exists(st)) return "does not exist";
    if (fs::is_directory(st)) return "is a folder, not a BIOS image";
    FILE* file = std::fopen(p.string().c_str(), "rb");
    // errno must be read here, before another library call can overwrite it.
    if (!file) return std::string("cannot be read: ") + std::strerror(errno);
    std::fclose(file);
    return {};
}

// The image counts only if read_bios_file identifies it as belonging to `current` and that backend
// can then be selected; a readable file of another BIOS ends in the warning box and an empty path.
// `current` is tested before it is compared, so null also ends there.
fs::path own_image_fallback(const char* argv0, const bios_backend* current) {
    const fs::path path = resolve_bios_path(kOwnImage, argv0);
    uint32_t crc = 0;
    uint64_t size = 0;
    if (!path.empty() && present(path) && current && read_bios_file(path.string(), &crc, &size) == current &&
        bios_backend_select(current) == 1)
        return path;
    const char* image = current && current->descriptor && current->descriptor->image_id ? current->descriptor->image_id
                                                                                       : "?";
    host_warning_box("Bundled BIOS Missing",
                     std::string("This build ships its own BIOS (") + image +
                         "), but the bundled image is missing or does not match.\n\nExpected next to the "
                         "executable:\nbios/openbios.bin\n\nReinstall or rebuild.");
    return {};
}

fs::path first_run_prompt(const char* argv0) {
    const std::string list = accepted_bios_text();
    const std::string& app = host_app_title();
    host_report_error(app + " — PlayStation BIOS needed",
                      app + " requires a PlayStation BIOS.\n\nStep 1 of 2 — PlayStation BIOS\n\nIn the next window, "
                            "select your PlayStation BIOS dump. " +
                          bios_requirement_text() +
                          ". Usually named .BIN and exactly 512 KB. Dump from your own console or otherwise legally "
                          "obtain it.\n\n(This is NOT the game disc — that is asked for next.)");
    const file_filters filters = {{"PlayStation BIOS (*.bin)", "*.bin"}, {"All Files (*.*)", "*.*"}};
    // Cancelling is the one way out without a BIOS. A file that prepare_bios_backend refuses
    // brings the dialog up again.
    for (;;) {
        fs::path chosen;
        if (!host_prompt_file(app + " — Step 1 of 2: select PlayStation BIOS (" + list + ")", filters, &chosen,
                              "--bios"))
            return {};
        if (prepare_bios_backend(chosen.string())) {
            // Written only after the backend accepted the file, so a refused pick never becomes
            // the remembered path of the next run.
            write_remembered_path(argv0, "bios.cfg", chosen);
            return chosen;
        }
    }
}

}  // namespace

const std::string& bios_cache_root() { return g_cache_root; }

// Returns `p` itself when nothing is found; resolve_bios_path relies on this and compares the
// result with its argument to see whether there was a match.
fs::path bios_file_lookup(const fs::path& p) {
    if (p.empty()) return p;
    std::error_code ec;
    if (fs::exists(p, ec) && !fs::is_directory(p, ec)) return p;
    // The name is not there as spelled, so files are searched by key, first in the same folder and
    // then in its "bios" subfolder.
    const std::string key = bios_file_key(p.string());
    const fs::path folder = p.parent_path();
    if (std::string found = find_bios_by_key(key, folder.string()); !found.empty()) return found;
    if (std::string found = find_bios_by_key(key, (folder / "bios").string()); !found.empty()) return found;
    return p;
}

// The order decides which copy wins: the current folder, then the program's folder and its
// ancestors, then "morvelant-v4" below one of them. If all fail, the text comes back as a path
// that does not exist, which the caller must check.
fs::path resolve_bios_path(const std::string& text, const char* argv0) {
    if (text.empty()) return {};
    const fs::path p(text);
    if (present(p)) return absolute_or_same(p);
    if (fs::path q = bios_file_lookup(p); q != p) return absolute_or_same(q);
    // Joining an absolute path to another folder yields the same absolute path, so the climb below
    // could find nothing new.
    if (p.is_absolute()) return p;
    const fs::path exe = absolute_or_same(host_exe_dir(argv0));
    if (fs::path a = find_ancestor_containing(exe, p); !a.empty()) return a / p;
    for (fs::path f = exe;;) {
        const fs::path joined = f / p;
        const fs::path q = bios_file_lookup(joined);
        if (q != joined && present(q)) return q;
        const fs::path parent = f.parent_path();
        // The parent of a root folder is the root itself; without the second test the loop would
        // never end.
        if (parent.empty() || parent == f) break;
        f = parent;
    }
    const fs::path r = fs::path("morvelant-v4") / p;
    if (fs::path a = find_ancestor_containing(exe, r); !a.empty()) return a / r;
    return p;
}

// The BIOS module services the checks before boot offer: build or load native code for a
// profiled image, cached beside the program.
const bios_module_ops kModuleOps = {
    [](const std::string& root) { return int(bios_module_can_build(root.c_str())); },
    [](const std::string& bios, const std::string& root) { return int(bios_module_cached(bios.c_str(), root.c_str())); },
    [](const std::string& bios, const std::string& root, int allowed, char* error, size_t size) {
        return build_bios_module(bios.c_str(), root.c_str(), allowed, error, size);
    },
};

fs::path select_bios(const std::string& text, const char* argv0, bool named, bool openbios) {
    preboot_set_bios_module_ops(&kModuleOps);
    g_cache_root = host_exe_dir(argv0).string();
    preboot_set_bios_module_root(g_cache_root);
    // True when a file other than the build's own could still be made to run, either through a
    // backend not yet ready or by building native code.
    const bool can_prepare = bios_backend_has_unready() == 1 || preboot_bios_module_can_build(g_cache_root) == 1;
    // The interpreted backend is no image of the build's own: without code compiled in
    // there is nothing to fall back to.
    const bios_backend* current = bios_backend_current();
    if (current == bios_interp_backend()) current = nullptr;
    // Nothing but the built-in image can run in this case, so a named or remembered file is not
    // even looked at.
    const bool own_image_only = openbios && current && !can_prepare;
    if (!own_image_only) {
        fs::path candidate;
        if (named && !text.empty()) {
            candidate = resolve_bios_path(text, argv0);
            if (const std::string problem = bios_file_problem(candidate); !problem.empty()) {
                std::fprintf(stderr, "morvelant: the BIOS file %s %s\n", candidate.string().c_str(), problem.c_str());
                // A file that exists but cannot be read stops the search here. A missing one goes
                // on, past the test for a present candidate, to the prompt or the build's own
                // image.
                if (present(candidate)) return openbios && current ? own_image_fallback(argv0, current) : fs::path();
            }
        } else {
            const fs::path remembered = read_remembered_path(argv0, "bios.cfg");
            if (!remembered.empty() && present(remembered)) candidate = remembered;
        }
        if (!candidate.empty() && present(candidate)) {
            if (prepare_bios_backend(candidate.string())) return candidate;
            // A refused file does not lead to the prompt: without an own image to fall back to,
            // the result is empty.
            if (!(openbios && current)) return {};
            return own_image_fallback(argv0, current);
        }
        if (!openbios || !current) return first_run_prompt(argv0);
    }
    return own_image_fallback(argv0, current);
}
