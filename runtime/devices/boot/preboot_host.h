/* What the checks before boot need of the host: its message boxes, the expected game ID
 * of a disc image and the BIOS module services. The host installs its own forms at
 * start-up; until then a box is only its standard-error line, the expected ID is the
 * default one, and no BIOS module can be built. */
#ifndef MORVELANT_DEVICES_PREBOOT_HOST_H
#define MORVELANT_DEVICES_PREBOOT_HOST_H
#include <cstddef>
#include <string>

#include "core/dispatch/backend.h"

struct preboot_host_ops {
    /* Both write "%s: %s\n" to standard error and show a box unless the run is headless
     * or its window hidden. */
    void (*report_error)(const std::string& title, const std::string& text);
    void (*warning_box)(const std::string& title, const std::string& text);
    /* The game description's ID for the image, or the default when it lists no discs. */
    std::string (*expected_game_id)(const std::string& image_path, const std::string& default_id);
};

struct bios_module_ops {
    int (*can_build)(const std::string& root);
    int (*cached)(const std::string& bios_path, const std::string& root);
    /* Blocks until the module is loaded, built or refused; a refusal writes its reason. */
    const bios_backend* (*build)(const std::string& bios_path, const std::string& root, int building_allowed,
                                 char* error, size_t error_size);
};

/* Null restores the stand-in forms. */
void preboot_set_host_ops(const preboot_host_ops* ops);
void preboot_set_bios_module_ops(const bios_module_ops* ops);
/* The folder under which BIOS modules are built and cached; empty: none. */
void preboot_set_bios_module_root(const std::string& root);
const std::string& preboot_bios_module_root();

void preboot_report_error(const std::string& title, const std::string& text);
void preboot_warning_box(const std::string& title, const std::string& text);
std::string preboot_expected_game_id(const std::string& image_path, const std::string& default_id);
int preboot_bios_module_can_build(const std::string& root);
int preboot_bios_module_cached(const std::string& bios_path, const std::string& root);
const bios_backend* preboot_build_bios_module(const std::string& bios_path, const std::string& root,
                                              int building_allowed, char* error, size_t error_size);
#endif
