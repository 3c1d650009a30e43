/*
 * Turns a chosen path into a mount plan by reading cue sheets and looking through the folder
 * around the file. validate_cue_for_play first fills the plan with the chosen path, then
 * plan_for_cue or plan_for_track_file changes only what has to differ. A sheet is checked for
 * playability and may give way to a payload file; a track file is matched against the sheets in
 * its folder. Nothing is mounted here: the caller gets paths, flags and a message.
 */
#include "devices/disc/disc_mount.h"

#include <cstdio>
#include <system_error>

#include "devices/disc/cue_sheet.h"

namespace fs = std::filesystem;

namespace {

// find_sibling_payload tries these in order, so a .bin wins over an .iso with the same stem.
const char* const kRawExtensions[] = {".bin", ".img", ".iso", ".car"};

std::string file_name(const fs::path& p) { return p.filename().string(); }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec) && !fs::is_directory(p, ec);
}

bool sheet_lists(const cue_sheet& sheet, const fs::path& path) {
    for (const cue_file& f : sheet.files)
        if (same_file_path(f.path, path)) return true;
    return false;
}

bool describes(const fs::path& sheet_path, const fs::path& track_file) {
    const cue_sheet sheet = parse_cue_sheet(sheet_path);
    // Being named like the track file is not enough: the sheet must be playable and list that very
    // file.
    return cue_is_playable(sheet) && sheet_lists(sheet, track_file);
}

/* A usable BINARY payload of an unplayable sheet: the data track's file, else the first
 * usable file, else a file beside the sheet with its stem. */
fs::path find_payload(const cue_sheet& sheet, const fs::path& chosen) {
    for (const cue_track& t : sheet.tracks) {
        // Audio tracks are passed over, as are tracks whose file index has no entry in files.
        if (t.audio || t.file_index >= sheet.files.size()) continue;
        const cue_file& f = sheet.files[static_cast<size_t>(t.file_index)];
        if (f.binary && f.exists) return f.path;
        // Only the first data track is considered; if its file is unusable, the search widens to
        // the remaining choices below.
        break;
    }
    for (const cue_file& f : sheet.files)
        if (f.binary && f.exists) return f.path;
    return find_sibling_payload(chosen);
}

std::string unusable_sheet_message(const cue_sheet& sheet, const std::string& name) {
    const std::string prefix = "The cue sheet " + quoted(name);
    // The causes are tested from the most basic on, so the list of missing files is built only for
    // a sheet that was read and names BINARY files.
    if (!sheet.read) return prefix + " could not be read.";
    if (cue_has_non_binary_file(sheet))
        return prefix +
               " references a non-BINARY track payload (WAVE/MP3), which has no fixed sector geometry and cannot "
               "be mounted.";
    if (sheet.files.empty()) return prefix + " names no FILE.";
    std::string missing;
    for (const cue_file& f : sheet.files) {
        if (f.exists) continue;
        if (!missing.empty()) missing += ", ";
        missing += quoted(f.name);
    }
    return prefix + " references files that are not next to it: " + missing + ".";
}

fs::path data_file_of(const cue_sheet& sheet, const fs::path& fallback) {
    const size_t i = cue_first_data_file(sheet);
    // An index at or past the end means that no file was found, and the fallback is used.
    return i < sheet.files.size() ? sheet.files[i].path : fallback;
}

void plan_for_cue(disc_mount_plan& plan) {
    const cue_sheet sheet = parse_cue_sheet(plan.chosen);
    if (cue_is_playable(sheet)) {
        // plan.mount already holds the sheet's own path, so it stays as it is.
        plan.is_cue = 1;
        plan.data_file = data_file_of(sheet, plan.chosen);
        return;
    }
    const fs::path payload = find_payload(sheet, plan.chosen);
    if (!payload.empty()) {
        // is_cue stays 0, because the payload is now mounted on its own and not through the sheet.
        plan.mount = plan.data_file = make_absolute_path(payload);
        plan.fell_back = 1;
        plan.message = "The cue sheet " + quoted(file_name(plan.chosen)) +
                       " does not resolve to a usable BINARY payload; falling back to " +
                       quoted(file_name(payload)) + ". CD audio tracks described by the cue will not be available.";
        return;
    }
    // Without a payload the plan still points at the sheet; the message is the only sign that it
    // is unusable.
    plan.message = unusable_sheet_message(sheet, file_name(plan.chosen));
}

void plan_for_track_file(disc_mount_plan& plan) {
    const fs::path sheet_path = find_cue_for_track_file(plan.chosen);
    // With no matching sheet the plan stays unchanged and the track file is mounted by itself.
    if (sheet_path.empty()) return;
    const cue_sheet sheet = parse_cue_sheet(sheet_path);
    plan.mount = make_absolute_path(sheet_path);
    plan.data_file = data_file_of(sheet, plan.chosen);
    plan.is_cue = 1;
    plan.switched_to_cue = 1;
    // A sheet with a single track is switched to without a message, since no further tracks are
    // gained.
    if (sheet.tracks.size() > 1)
        plan.message = "Mounting " + quoted(file_name(sheet_path)) + " instead of " + quoted(file_name(plan.chosen)) +
                       " so the disc's " + std::to_string(sheet.tracks.size()) +
                       " tracks (including CD audio) are available.";
}

}  // namespace

bool has_raw_image_extension(const fs::path& path) {
    for (const char* ext : kRawExtensions)
        if (path_has_extension(path, ext)) return true;
    return false;
}

fs::path make_absolute_path(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    return ec ? path : abs;
}

bool same_file_path(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        // equivalent sees through links and different spellings of one file, but needs both files
        // to exist. Otherwise the normalised text decides: "a/./b.bin" equals "a/b.bin".
        const bool same = fs::equivalent(a, b, ec);
        if (!ec && same) return true;
    }
    return a.lexically_normal() == b.lexically_normal();
}

fs::path find_cue_for_track_file(const fs::path& path) {
    fs::path beside = path;
    beside.replace_extension(".cue");
    // The sheet with the same stem is tried before the folder scan, which spares parsing the other
    // sheets in the usual case.
    if (is_file(beside) && describes(beside, path)) return beside;

    std::error_code ec;
    const fs::path folder = path.parent_path();
    // A bare file name has an empty parent path and ends here, so callers should pass a path with
    // its folder.
    if (!fs::is_directory(folder, ec)) return {};
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        // The same-stem sheet has already been tried above. Among several other sheets that list
        // the file, the first one met wins, and directory order is unspecified.
        if (!path_has_extension(candidate, ".cue") || same_file_path(candidate, beside)) continue;
        if (describes(candidate, path)) return candidate;
    }
    return {};
}

fs::path find_sibling_payload(const fs::path& path) {
    for (const char* ext : kRawExtensions) {
        fs::path p = path;
        // Only the last extension is replaced: "disc.v1.cue" leads to "disc.v1.bin".
        p.replace_extension(ext);
        if (is_file(p)) return p;
    }
    std::error_code ec;
    const fs::path folder = path.parent_path();
    if (!fs::is_directory(folder, ec)) return {};
    const fs::path stem = path.stem();
    fs::directory_iterator it(folder, ec), end;
    // increment reports errors through ec instead of throwing, so an unreadable folder just ends
    // the scan.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        if (candidate.stem() == stem && has_raw_image_extension(candidate) && is_file(candidate)) return candidate;
    }
    return {};
}

disc_mount_plan validate_cue_for_play(const fs::path& path) {
    disc_mount_plan plan;
    // These defaults are the whole answer for an empty path, a .chd or an unknown extension.
    plan.chosen = plan.mount = plan.data_file = make_absolute_path(path);
    try {
        if (path.empty() || path_has_extension(path, ".chd")) return plan;
        if (path_has_extension(path, ".cue")) plan_for_cue(plan);
        else if (has_raw_image_extension(path)) plan_for_track_file(plan);
    } catch (const std::exception& e) {
        // A failed check does not block mounting: the plan is returned with whatever it held when
        // the exception came.
        std::fprintf(stderr, "morvelant: cannot check the disc image \"%s\": %s\n", path.string().c_str(), e.what());
    }
    return plan;
}
