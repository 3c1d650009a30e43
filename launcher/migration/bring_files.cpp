/*
 * Copies the found items into a staging folder inside the data folder and, once all are there,
 * moves them to their live places, while what they displace goes to a folder under backups. The
 * copying half can be cancelled and clears its staging on failure; the moving half cannot, and on
 * failure keeps both folders and names them in the message. One CopyJob passes through all the
 * copies with the buffer, the flag and the running byte count. The saves backup stands apart: it
 * is built under a .partial name, renamed when whole, and then older ones are pruned.
 */
#include "launcher/migration/bring_files.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "launcher/shared/data_folder.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

// True because the flag is looked at only while staging, before put_in_place touches a live file.
const char* const kCancelled = "Cancelled\nNothing was brought over";

[[noreturn]] void throw_cannot_write(const fs::path& target) {
    throw std::runtime_error("Cannot write " + path_utf8(target) + "\nIs the disc full?");
}

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

fs::path free_path(const fs::path& path) {
    if (!entry_exists(path)) return path;
    for (uint64_t n = 2;; ++n) {
        fs::path candidate = path;
        // += extends the name itself, where / would add a folder level: replaced-T becomes
        // replaced-T-2.
        candidate += "-" + std::to_string(n);
        if (!entry_exists(candidate)) return candidate;
    }
}

void move_into(const fs::path& source, const fs::path& target) {
    // rename does not create missing parents, and a nested target such as replaced/input/discs
    // needs them.
    fs::create_directories(target.parent_path());
    std::error_code ec;
    fs::rename(source, target, ec);
    if (ec == std::errc::cross_device_link) {
        // Another volume: copy whole, then drop the source.
        ec.clear();
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                                     fs::copy_options::overwrite_existing, ec);
        // The source goes only after a copy without error; a failed removal is reported below like
        // a failed move.
        if (!ec) fs::remove_all(source, ec);
    }
    if (ec)
        throw std::runtime_error("Cannot move " + path_utf8(source) + " to " + path_utf8(target) + ": " + ec.message());
}

void copy_file_with_progress(const fs::path& source, const fs::path& target, CopyJob& job) {
    File in(std::fopen(source.c_str(), "rb"));
    // Opened only once the source is open, since "wb" would empty an existing target even when
    // there is nothing to copy.
    File out(in ? std::fopen(target.c_str(), "wb") : nullptr);
    if (!in || !out) throw std::runtime_error("Cannot copy " + path_utf8(source) + " to " + path_utf8(target));
    for (;;) {
        // Looked at before each piece, so a cancel waits for one buffer at most.
        if (job.cancel && job.cancel->load()) throw std::runtime_error(kCancelled);
        const size_t count = std::fread(job.buffer.data(), 1, job.buffer.size(), in.get());
        if (count == 0) break;
        if (std::fwrite(job.buffer.data(), 1, count, out.get()) != count) throw_cannot_write(target);
        // done runs on across the files of a job, to be measured against the total of them all.
        job.done += count;
        if (job.progress && *job.progress) (*job.progress)(job.done, job.total);
        // A short read is the end of the file or an error, and ferror below tells which. A file of
        // 5242880 bytes gives 4194304, then 1048576, and stops without a third read.
        if (count < job.buffer.size()) break;
    }
    if (std::ferror(in.get())) throw std::runtime_error("Cannot read " + path_utf8(source));
    const bool failed = std::ferror(out.get()) != 0;
    // fclose writes out what is still buffered, so a full disc may show only here. release() keeps
    // FileCloser from closing the file a second time.
    if (std::fclose(out.release()) != 0 || failed) throw_cannot_write(target);
}

void copy_tree_with_progress(const fs::path& source, const fs::path& target, CopyJob& job) {
    switch (entry_type(source)) {
        case EntryType::regular_file:
            fs::create_directories(target.parent_path());
            copy_file_with_progress(source, target, job);
            return;
        case EntryType::directory:
            // Made before its entries are read, so an empty folder comes over as well.
            fs::create_directories(target);
            for (const fs::directory_entry& entry : fs::directory_iterator(source))
                copy_tree_with_progress(entry.path(), target / entry.path().filename(), job);
            return;
        default: return;  // links are never followed
    }
}

// Two folders are merged entry by entry, so live files that the staged tree lacks stay. With live
// saves/a and saves/b and a staged saves/b, only b is displaced, to replaced/saves/b.
void put_in_place(const fs::path& staged, const fs::path& live, const fs::path& replaced) {
    const EntryType live_type = entry_type(live);
    const EntryType staged_type = entry_type(staged);
    // Nothing staged (a link the copy skipped): the live item stays where it is.
    if (staged_type == EntryType::not_found) return;
    if (live_type == EntryType::directory && staged_type == EntryType::directory) {
        for (const fs::directory_entry& entry : fs::directory_iterator(staged)) {
            const fs::path name = entry.path().filename();
            put_in_place(entry.path(), live / name, replaced / name);
        }
        // Its entries have been moved out by now; fs::remove fails on a folder that still holds
        // something.
        fs::remove(staged);
        return;
    }
    // The live item goes aside first, so if the second move fails the old one is still under
    // replaced.
    if (live_type != EntryType::not_found) move_into(live, replaced);
    move_into(staged, live);
}

EarlierBrought bring_earlier_files(const EarlierFound& found, const fs::path& data_folder, const std::string& stamp,
                                   const std::atomic<bool>& cancel, const CopyProgress& progress) {
    // A failed run may have left files in a staging folder of this stamp; a free name keeps them
    // apart.
    const fs::path staging = free_path(data_folder / (".bring-" + stamp));
    CopyJob job;
    job.cancel = &cancel;
    job.progress = &progress;
    job.total = found.bytes;
    try {
        for (const fs::path& item : found.items) copy_tree_with_progress(found.folder / item, staging / item, job);
        // The last look at the flag: from here on a cancel is not heeded, so the moves are not
        // stopped halfway.
        if (cancel.load()) throw std::runtime_error(kCancelled);
    } catch (...) {
        // The form with an error code does not throw, so a failed clean-up cannot take the place
        // of the error passed on.
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }

    // Only a name so far: move_into creates the folder when the first live item is displaced, so
    // its existence later tells whether anything was.
    const fs::path replaced = free_path(data_folder / "backups" / ("replaced-" + stamp));
    EarlierBrought brought;
    for (const fs::path& item : found.items) {
        try {
            put_in_place(staging / item, data_folder / item, replaced / item);
        } catch (const std::exception& error) {
            // Staging is kept here, unlike after a failed copy, because some items may already be
            // live and the rest exist there ready to be moved.
            std::string text = std::string(error.what()) + "\nWhat did not come over is in " + path_utf8(staging);
            if (entry_exists(replaced))
                text += ", and the files it took the place of are in " + path_utf8(replaced);
            throw std::runtime_error(text);
        }
        brought.paths.push_back(item);
    }
    // Nested items such as input/discs/X leave their empty parent folders behind in staging.
    fs::remove_all(staging);
    if (entry_exists(replaced)) brought.replaced = replaced;
    return brought;
}

std::string read_installed_version(const fs::path& folder) {
    const std::string text = read_whole_file(folder / kVersionManifestName).value_or("");
    const std::string open = "<version>";
    const size_t start = text.find(open);
    const size_t end = text.find("</version>");
    // A closing tag before the end of the opening one would make the length wrap round. With the
    // tags at 0 and 12, the text starts at 9 and is 3 characters long.
    if (start == std::string::npos || end == std::string::npos || end < start + open.size()) return "";
    return text.substr(start + open.size(), end - start - open.size());
}

std::vector<fs::path> list_backups(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> kept;
    if (entry_type(folder) == EntryType::not_found) return kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry_type(entry.path()) == EntryType::directory && name.starts_with(prefix) &&
            !name.ends_with(".partial"))
            kept.push_back(entry.path());
    }
    // directory_iterator promises no order. By name the oldest comes first as long as the stamps
    // sort by time, which the pruning in backup_saves relies on.
    std::sort(kept.begin(), kept.end());
    return kept;
}

fs::path backup_saves(const fs::path& data_folder, const std::string& version, const std::string& stamp) {
    const fs::path saves = data_folder / "saves";
    if (entry_type(saves) == EntryType::not_found) return {};
    const fs::path backups = data_folder / "backups";
    const fs::path final_folder = backups / ("saves-" + stamp + "-" + (version.empty() ? "unknown" : version));
    fs::path partial = final_folder;
    partial += ".partial";
    // Clears what an interrupted backup of the same name left, since the copy below does not
    // overwrite existing files.
    fs::remove_all(partial);
    fs::create_directories(backups);
    fs::copy(saves, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // The final name appears only when the copy is whole; until then the ending keeps it out of
    // list_backups.
    fs::rename(partial, final_folder);
    const std::vector<fs::path> all = list_backups(backups, "saves-");
    // Written as i + 5 because size() - 5 would wrap round with fewer than five folders. With
    // seven, 0 and 1 are removed and the last five stay, the new one counted.
    for (size_t i = 0; i + 5 < all.size(); ++i) fs::remove_all(all[i]);
    return final_folder;
}

}  // namespace vantorque::launcher
