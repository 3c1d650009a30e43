/*
 * Updates an installed copy that lives in a "current" folder beside its packages. open must come
 * first, since it fills the key, the file list, the version and the source that check uses. check
 * compares the newest release with the installed files, download fetches those that differ and
 * leaves a pending marker, and wait_exit_then_apply starts the updater program.
 * apply_downloaded_release builds the new folder from the old one and the package, then swaps it
 * in; the marker on disk links these steps across restarts.
 */
#include "launcher/update/folder_framework.h"

#include <fstream>
#include <stdexcept>

#include "launcher/migration/earlier_copy.h"
#include "launcher/process/child_process.h"
#include "launcher/shared/data_folder.h"
#include "launcher/shared/hd_files.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

using namespace vantorque::movies;

namespace {

std::string read_or_throw(const fs::path& path, const std::string& what) {
    std::optional<std::string> bytes = read_whole_file(path);
    if (!bytes) throw std::runtime_error("Cannot read " + what + " " + path_utf8(path));
    return *bytes;
}

// Size and hash must both agree. A file that cannot be hashed or measured counts as a mismatch,
// not as an error of its own.
bool file_matches(const fs::path& path, const ReleaseFile& file) {
    const HdFileHash hash = sha256_of_file(path);
    std::error_code ec;
    return hash.code == hd_hash_done && fs::file_size(path, ec) == file.size && !ec &&
           sha256_hex(hash.digest) == file.sha256;
}

UpdatePackage package_of(const std::string& version, const std::string& type, const std::string& name,
                         uint64_t size, const std::string& sha256, const std::string& notes) {
    return UpdatePackage{"Vantorque", version, type, name, "", sha256, size, notes, ""};
}

}  // namespace

FolderFramework::FolderFramework(fs::path program_folder)
    : program_folder_(folder_path(program_folder)), app_folder_(program_folder_.parent_path()) {}

void FolderFramework::open(const std::string& source) {
    const InstallLayout layout = install_layout(program_folder_);
    if (layout == InstallLayout::none || program_folder_.filename() != kCurrentFolderName)
        throw std::runtime_error("this copy was not installed by the updater");
    portable_ = layout == InstallLayout::portable;
    const std::string manifest = read_or_throw(program_folder_ / kVersionManifestName, "the release manifest");
    key_ = release_key_from_manifest(manifest);
    installed_ = files_from_manifest(manifest);
    size_t end = manifest.find("</version>");
    const size_t start = manifest.find("<version>");
    // The two tags are searched separately, so a closing tag before the opening one is refused
    // here; the length below would otherwise wrap around. The 9 is the length of "<version>": with
    // the tag at 10 and the closing tag at 24, the version is the 5 characters from 19.
    if (start == std::string::npos || end == std::string::npos || end < start + 9)
        throw std::runtime_error("This copy's release-manifest.xml names no version");
    version_ = manifest.substr(start + 9, end - start - 9);
    source_ = open_release_source(source);
}

std::optional<UpdatePackage> FolderFramework::pending_restart() {
    const std::optional<std::string> version = read_whole_file(app_folder_ / kPackagesFolderName / kPendingFileName);
    // The version serves as a folder name under packages, so a marker with an empty or unfit one
    // counts as no pending update. The size and hash stay blank because the marker holds the
    // version alone.
    if (!version || version->empty() || !safe_release_path(*version)) return std::nullopt;
    return package_of(*version, "full", *version, 0, "", "");
}

CheckOutcome FolderFramework::check(UpdateInfo& info) {
    const std::optional<std::string> feed = source_->read(kReleaseFeedName);
    if (!feed) throw std::runtime_error("Cannot read the release feed " + source_->where(kReleaseFeedName));
    const std::string signature = source_->read(kReleaseSignatureName).value_or("");
    const std::vector<Release> releases = read_signed_feed(*feed, signature, key_);
    if (releases.empty()) return CheckOutcome::empty_feed;
    // The feed lists the newest release first.
    newest_ = releases.front();
    if (newest_.version == version_) return CheckOutcome::no_update;
    if (!safe_release_path(newest_.version)) throw std::runtime_error("The release feed names an unsafe version");
    uint64_t full = 0;
    info = UpdateInfo{};
    for (const ReleaseFile& file : newest_.files) {
        full += file.size;
        bool same = false;
        // A file is spared only when path and hash both match. If a release has an unchanged file
        // of 100 bytes and a changed one of 50, the deltas hold the second alone, while the
        // target's size is the full 150.
        for (const ReleaseFile& mine : installed_) same = same || (mine.path == file.path && mine.sha256 == file.sha256);
        if (!same)
            info.deltas.push_back(package_of(newest_.version, "delta", file.path, file.size, file.sha256, ""));
    }
    info.target = package_of(newest_.version, "full", newest_.version, full, "", newest_.notes);
    return CheckOutcome::available;
}

void FolderFramework::download(const UpdateInfo& info, const std::function<void(int)>& progress) {
    const fs::path packages = app_folder_ / kPackagesFolderName;
    const fs::path folder = packages / info.target.version;
    // Clears what an earlier attempt at this version left, so the package holds only files fetched
    // by this call.
    fs::remove_all(folder);
    uint64_t total = 0, done = 0;
    for (const UpdatePackage& delta : info.deltas) total += delta.size;
    for (const UpdatePackage& delta : info.deltas) {
        const fs::path target = folder / delta.file_name;
        fs::create_directories(target.parent_path());
        // A download cut short leaves no part of the package behind.
        try {
            source_->copy_to(info.target.version + "/" + delta.file_name, target);
        } catch (...) {
            fs::remove_all(folder);
            throw;
        }
        if (!file_matches(target, {delta.file_name, delta.size, delta.sha256})) {
            fs::remove_all(folder);
            throw std::runtime_error(delta.file_name + " of version " + info.target.version +
                                     " does not match its SHA256");
        }
        done += delta.size;
        // Progress counts bytes, not files: deltas of 30 and 90 bytes report 25 and then 100. When
        // all deltas are empty the total is 0, and 100 is reported without dividing.
        progress(total ? static_cast<int>(done * 100 / total) : 100);
    }
    // Without deltas the loop makes no folder, yet applying the release copies from it. The marker
    // is written last, after every file has matched, so a download that throws does not announce
    // itself as pending.
    fs::create_directories(folder);
    std::ofstream(packages / kPendingFileName, std::ios::binary) << info.target.version;
}

// Returns once the updater is started. It passes this process's id for the wait, so the caller
// still has to exit. The restart arguments go at the very end, behind "--restart".
void FolderFramework::wait_exit_then_apply(const UpdatePackage& package, bool, bool restart,
                                           const std::vector<std::string>& restart_arguments) {
    ProcessSpec spec;
    spec.program = app_folder_ / kUpdaterName;
    spec.arguments = {"--wait", std::to_string(platform_process_id()), "--app", path_utf8(app_folder_), "--version",
                      package.version};
    if (restart) {
        spec.arguments.push_back("--restart");
        spec.arguments.insert(spec.arguments.end(), restart_arguments.begin(), restart_arguments.end());
    }
    spec.environment = read_environment();
    start_child_process(spec);
}

void apply_downloaded_release(const fs::path& app_folder, const std::string& version) {
    if (!safe_release_path(version)) throw std::runtime_error("Not a version: " + version);
    const fs::path current = app_folder / kCurrentFolderName;
    const fs::path package = app_folder / kPackagesFolderName / version;
    const fs::path next = app_folder / ("next-" + version);
    // A next folder left by an interrupted run could hold stray files and is built afresh.
    fs::remove_all(next);
    fs::copy(current, next, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // The package holds just the changed files, so it is laid over a full copy of the current
    // folder. Until the renames the current folder is untouched, and a copy that fails throws with
    // the marker still in place.
    fs::copy(package, next, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // A folder cannot be renamed onto one that has contents, so the older previous version goes
    // first. The version being replaced then takes its place.
    fs::remove_all(app_folder / kPreviousFolderName);
    fs::rename(current, app_folder / kPreviousFolderName);
    fs::rename(next, current);
    // The marker goes only after the swap, and the package after the marker, so a marker does not
    // outlive the files it stands for.
    fs::remove(app_folder / kPackagesFolderName / kPendingFileName);
    fs::remove_all(package);
}

}  // namespace vantorque::launcher
