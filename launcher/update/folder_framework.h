// Our own update framework over a program folder laid out as "<app>/current" beside
// "<app>/vt-update": the signed feed is read from the source (a folder or an address),
// each changed file of the newest release is copied to "<app>/packages/<version>" and
// checked against its SHA-256, and vt-update swaps the folders by rename once the launcher
// has ended.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "launcher/update/release_feed.h"
#include "launcher/update/release_source.h"
#include "launcher/update/update_framework.h"

namespace vantorque::launcher {

inline constexpr const char* kPackagesFolderName = "packages";
inline constexpr const char* kPreviousFolderName = "previous";
inline constexpr const char* kPendingFileName = "pending";

class FolderFramework : public UpdateFramework {
public:
    explicit FolderFramework(std::filesystem::path program_folder);
    void open(const std::string& source) override;
    std::string current_version() override { return version_; }
    bool portable() override { return portable_; }
    std::optional<UpdatePackage> pending_restart() override;
    CheckOutcome check(UpdateInfo& info) override;
    void download(const UpdateInfo& info, const std::function<void(int)>& progress) override;
    void wait_exit_then_apply(const UpdatePackage& package, bool silent, bool restart,
                              const std::vector<std::string>& restart_arguments) override;

private:
    std::filesystem::path program_folder_;
    std::filesystem::path app_folder_;
    std::unique_ptr<ReleaseSource> source_;
    std::string version_;
    bool portable_ = false;
    ReleaseKey key_{};
    std::vector<ReleaseFile> installed_;
    Release newest_;
};

// What vt-update does once the launcher has ended: "<app>/current" rebuilt from itself and
// the package of the version, the old one kept as "<app>/previous".
void apply_downloaded_release(const std::filesystem::path& app_folder, const std::string& version);

}  // namespace vantorque::launcher
