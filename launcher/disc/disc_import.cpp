#include "launcher/disc/disc_import.h"

#include <stdexcept>
#include <system_error>

#include "launcher/disc/disc_images.h"
#include "launcher/disc/disc_messages.h"
#include "launcher/system/system_services.h"
#include "platform/stream_file.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

// Removes the staging folder on every way out until the folder has been moved into place.
class Staging {
public:
    explicit Staging(fs::path folder) : folder_(std::move(folder)) {}
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging() {
        if (!folder_.empty()) remove_folder(folder_);
    }
    const fs::path& path() const { return folder_; }
    void moved() { folder_.clear(); }

    static void remove_folder(const fs::path& folder) {
        std::error_code ec;
        if (!fs::remove(folder, ec) && ec == std::errc::directory_not_empty) fs::remove_all(folder, ec);
    }

private:
    fs::path folder_;
};

// Closes a descriptor on the way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() { platform_stream_close(fd); }
    void close() {
        platform_stream_close(fd);
        fd = -1;
    }
};

fs::path start_staging(const fs::path& library) {
    std::error_code ec;
    fs::create_directories(library, ec);
    if (ec) throw fs::filesystem_error("create_directories", library, ec);
    // Imports killed on the way leave whole discs behind; their process is gone now.
    remove_stale_imports(library);
    return make_staging_folder(library, import_prefix());
}

int create_copy(const fs::path& path) {
    const int fd = platform_stream_create(path.c_str(), nullptr);
    if (fd < 0) throw std::runtime_error(kCannotCreateData);
    return fd;
}

// Copies the CHD, decodes the copy and leaves its verified memo; the matched record.
const SupportedDisc& stage_chd(const fs::path& candidate, const fs::path& library, std::unique_ptr<Staging>& staging,
                               const CancelFlag& cancel, const ProgressFn& progress,
                               std::span<const SupportedDisc> table) {
    (void)supported_chd_bytes(ChdImage(candidate), table);
    std::string file_digest;
    Descriptor source{open_for_reading(candidate)};
    staging = std::make_unique<Staging>(start_staging(library));
    const fs::path copy = staging->path() / "disc.chd";
    {
        Descriptor target{create_copy(copy)};
        file_digest = hash_file(source.fd, target.fd, cancel, progress, "Copying your disc image...");
    }
    ChdImage image(copy);
    const uint64_t size = supported_chd_bytes(image, table);
    const std::string disc_digest = hash_disc_sectors(image, cancel, progress, "Verifying the complete disc image...");
    const SupportedDisc& disc = find_supported_disc(size, disc_digest, table);
    write_verified_marker(copy, file_digest, disc_digest);
    return disc;  // the image and the source close here
}

const SupportedDisc& stage_raw(const fs::path& candidate, const fs::path& library, std::unique_ptr<Staging>& staging,
                               const CancelFlag& cancel, const ProgressFn& progress,
                               std::span<const SupportedDisc> table) {
    Descriptor source{open_for_reading(candidate)};
    if (!size_is_supported(open_file_size(source.fd), table)) throw std::runtime_error(kUnsupportedSize);
    staging = std::make_unique<Staging>(start_staging(library));
    Descriptor target{create_copy(staging->path() / "disc.bin")};
    const std::string digest =
        hash_file(source.fd, target.fd, cancel, progress, "Copying and verifying your disc image...");
    const SupportedDisc& disc = find_supported_disc(open_file_size(source.fd), digest, table);
    target.close();
    source.close();
    write_disc_cue(staging->path());
    return disc;
}

void rename_or_throw(const fs::path& from, const fs::path& to) {
    const int moved = move_without_replacing(from, to);
    if (moved == 0) return;
    throw fs::filesystem_error("rename", from, to,
                               std::make_error_code(moved == 1 ? std::errc::file_exists : std::errc::io_error));
}

// The last pass over an installed disc cannot be cancelled.
VerifiedDisc verify_installed(const fs::path& folder, std::span<const SupportedDisc> table) {
    const CancelFlag never{false};
    return verify_disc_image(disc_file_in_folder(folder), never, {}, table);
}

// Earlier installations of the serial but the newest one: copies that failed verification.
void remove_older_previous(const fs::path& library, const std::string& serial, const fs::path& newest) {
    const std::string lead = ".previous-" + serial + "-";
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(library, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, lead.size(), lead) != 0 || entry.path() == newest) continue;
        std::error_code gone;
        fs::remove_all(entry.path(), gone);
    }
}

VerifiedDisc replace_installation(const fs::path& library, const SupportedDisc& disc, const fs::path& target,
                                  Staging& staging, std::span<const SupportedDisc> table) {
    const fs::path previous = make_staging_folder(library, ".previous-" + disc.serial + "-");
    std::error_code ec;
    fs::remove(previous, ec);
    if (ec) throw fs::filesystem_error("remove", previous, ec);
    rename_or_throw(target, previous);
    try {
        rename_or_throw(staging.path(), target);
    } catch (const fs::filesystem_error&) {
        (void)move_without_replacing(previous, target);
        throw;
    }
    staging.moved();
    VerifiedDisc result = verify_installed(target, table);
    remove_older_previous(library, disc.serial, previous);
    return result;
}

}  // namespace

VerifiedDisc import_disc_image(const fs::path& chosen, const fs::path& library, const CancelFlag& cancel,
                               const ProgressFn& progress, std::span<const SupportedDisc> table) {
    throw_if_cancelled(cancel);
    const fs::path candidate = open_disc_candidate(chosen);
    std::unique_ptr<Staging> staging;
    const SupportedDisc* disc = nullptr;
    if (is_chd_path(candidate))
        disc = &stage_chd(candidate, library, staging, cancel, progress, table);
    else
        disc = &stage_raw(candidate, library, staging, cancel, progress, table);
    (void)verify_disc_image(disc_file_in_folder(staging->path()), cancel, progress, table);
    throw_if_cancelled(cancel);
    const fs::path target = library / disc->serial;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("exists", target, ec);
    if (!fs::exists(status)) {
        rename_or_throw(staging->path(), target);
        staging->moved();
        return verify_installed(target, table);
    }
    const fs::path real = fs::canonical(target);
    if (!fs::equivalent(real.parent_path(), library)) throw std::runtime_error("The installed disc directory points outside its library");
    try {
        VerifiedDisc kept = verify_disc_image(disc_file_in_folder(target), cancel, progress, table);
        return kept;  // the staging folder goes on the way out
    } catch (const std::exception&) {
        throw_if_cancelled(cancel);
    }
    return replace_installation(library, *disc, target, *staging, table);
}

}  // namespace vantorque::launcher
