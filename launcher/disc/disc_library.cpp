// The layout of the disc library: revision folders, staging names and the fixed sheet.
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "launcher/disc/disc_import.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

bool exists_at(const fs::path& path) {
    std::error_code ec;
    const bool there = fs::exists(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw fs::filesystem_error("exists", path, ec);
    return there;
}

}  // namespace

fs::path disc_file_in_folder(const fs::path& folder) {
    if (exists_at(folder / "disc.cue")) return folder / "disc.cue";
    if (exists_at(folder / "disc.chd")) return folder / "disc.chd";
    return folder / "disc.cue";
}

fs::path installed_cue_path(const fs::path& data_folder, const SupportedDisc& disc) {
    return data_folder / "input" / "discs" / disc.serial / "disc.cue";
}

fs::path search_installed_disc(const fs::path& data_folder, std::span<const SupportedDisc> table) {
    for (const SupportedDisc& disc : table) {
        const fs::path file = disc_file_in_folder(data_folder / "input" / "discs" / disc.serial);
        if (exists_at(file)) return file;
    }
    for (const char* name : {"Vantorque (USA).cue", "Vantorque (USA).bin"})
        if (exists_at(data_folder / "input" / name)) return data_folder / "input" / name;
    return {};
}

fs::path make_staging_folder(const fs::path& parent, const std::string& prefix) {
    std::random_device random;
    for (unsigned n = 0; n < 1000; ++n) {
        const fs::path folder = parent / (prefix + std::to_string(random()) + "-" + std::to_string(n));
        std::error_code ec;
        if (fs::create_directory(folder, ec)) return folder;
        if (ec) throw fs::filesystem_error("create_directory", folder, ec);
        // Not created without an error: something is at that name already.
    }
    throw std::runtime_error("Could not create a staging folder for the disc image");
}

std::string import_prefix() { return ".import-" + std::to_string(platform_process_id()) + "-"; }

unsigned remove_stale_imports(const fs::path& library) {
    unsigned removed = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(library, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string lead = ".import-";
        if (name.compare(0, lead.size(), lead) != 0) continue;
        size_t used = 0;
        unsigned long pid = 0;
        try {
            pid = std::stoul(name.substr(lead.size()), &used);
        } catch (const std::exception&) {
            continue;
        }
        if (used == 0 || name[lead.size() + used] != '-' || pid == 0 || pid > 0x7FFFFFFFul) continue;
        // A running import (of this process or another launcher) still owns its folder.
        if (pid == platform_process_id() || platform_process_exists(static_cast<uint32_t>(pid))) continue;
        std::error_code gone;
        if (fs::remove_all(entry.path(), gone) != static_cast<std::uintmax_t>(-1) && !gone) ++removed;
    }
    return removed;
}

void write_disc_cue(const fs::path& folder) {
    std::ofstream out(folder / "disc.cue", std::ios::binary | std::ios::trunc);
    out << kDiscCueText;
    out.close();
    if (!out) throw std::runtime_error("Cannot write the disc CUE\nCheck folder permissions");
}

}  // namespace vantorque::launcher
