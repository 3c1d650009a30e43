// The operations the launcher's Updater asks of the update framework that installed the
// program. Our own framework is one implementation; tests drive the Updater over a fake.
// Every failing operation throws a standard exception whose text is the framework's
// last error.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantorque::launcher {

struct UpdatePackage {
    std::string id;
    std::string version;
    std::string type;  // "full" or "delta"
    std::string file_name;
    std::string sha1;
    std::string sha256;
    uint64_t size = 0;
    std::string notes_markdown;
    std::string notes_html;
};

struct UpdateInfo {
    UpdatePackage target;  // the full release
    std::optional<UpdatePackage> base;
    std::vector<UpdatePackage> deltas;
    bool downgrade = false;
};

enum class CheckOutcome { available, no_update, empty_feed };

class UpdateFramework {
public:
    virtual ~UpdateFramework() = default;
    // Opens the copy over the source (a feed folder or address, or a code-host address).
    virtual void open(const std::string& source) = 0;
    virtual std::string current_version() = 0;
    virtual bool portable() = 0;
    virtual std::optional<UpdatePackage> pending_restart() = 0;
    virtual CheckOutcome check(UpdateInfo& info) = 0;
    // Succeeds only when every package came and matched its SHA-256; progress in percent.
    virtual void download(const UpdateInfo& info, const std::function<void(int)>& progress) = 0;
    // Hands the package over to be applied once this process has ended.
    virtual void wait_exit_then_apply(const UpdatePackage& package, bool silent, bool restart,
                                      const std::vector<std::string>& restart_arguments) = 0;
};

}  // namespace vantorque::launcher
