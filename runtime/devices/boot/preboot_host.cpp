/* The host's services for the checks before boot, with their stand-in forms. */
#include "devices/boot/preboot_host.h"

#include <cstdio>

namespace {

void stderr_line(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

std::string default_id(const std::string&, const std::string& id) { return id; }

int cannot_build(const std::string&) { return 0; }
int not_cached(const std::string&, const std::string&) { return 0; }
const bios_backend* no_builder(const std::string&, const std::string&, int, char* error, size_t size) {
    if (error && size) std::snprintf(error, size, "%s", "this build cannot compile BIOS modules");
    return nullptr;
}

const preboot_host_ops kStandinHost = {stderr_line, stderr_line, default_id};
const bios_module_ops kStandinModules = {cannot_build, not_cached, no_builder};

struct PrebootHost {
    const preboot_host_ops* host = &kStandinHost;
    const bios_module_ops* modules = &kStandinModules;
    std::string module_root;
};
PrebootHost P;

}  // namespace

void preboot_set_host_ops(const preboot_host_ops* ops) { P.host = ops ? ops : &kStandinHost; }
void preboot_set_bios_module_ops(const bios_module_ops* ops) { P.modules = ops ? ops : &kStandinModules; }
void preboot_set_bios_module_root(const std::string& root) { P.module_root = root; }
const std::string& preboot_bios_module_root() { return P.module_root; }

void preboot_report_error(const std::string& title, const std::string& text) { P.host->report_error(title, text); }
void preboot_warning_box(const std::string& title, const std::string& text) { P.host->warning_box(title, text); }
std::string preboot_expected_game_id(const std::string& image_path, const std::string& default_id) {
    return P.host->expected_game_id(image_path, default_id);
}
int preboot_bios_module_can_build(const std::string& root) { return root.empty() ? 0 : P.modules->can_build(root); }
int preboot_bios_module_cached(const std::string& bios_path, const std::string& root) {
    return root.empty() ? 0 : P.modules->cached(bios_path, root);
}
const bios_backend* preboot_build_bios_module(const std::string& bios_path, const std::string& root,
                                              int building_allowed, char* error, size_t error_size) {
    return P.modules->build(bios_path, root, building_allowed, error, error_size);
}
