/* The disc image check before boot. */
#include "devices/boot/disc_check.h"

#include <cstdio>

#include "devices/boot/disc_fingerprint.h"
#include "devices/boot/preboot_host.h"
#include "devices/boot/preboot_survey.h"

disc_check_result quick_disc_check(const std::string& path, const std::string& default_id) {
    const std::string expected = preboot_expected_game_id(path, default_id);
    const disc_inspection inspection = inspect_disc_image(path, expected, nullptr);
    disc_check_result r;
    r.opened = inspection.opened;
    r.iso_found = inspection.iso_found;
    r.serial_ok = expected.empty() || inspection.serial_matches;
    r.message = inspection.error;
    if (r.opened && r.iso_found && r.message.empty() && !r.serial_ok)
        r.message = "The disc header is readable, but it does not contain the expected game ID " +
                    game_id_upper(expected) + " in the early disc metadata.";
    return r;
}

bool host_check_disc_image(const std::string& path, const std::string& default_id) {
    std::string message;
    if (!verify_disc_layout(path, disc_supported_digests(), &message, disc_supported_tocs())) {
        std::fprintf(stderr, "morvelant: %s\n", message.c_str());
        return false;
    }
    const disc_check_result r = quick_disc_check(path, default_id);
    if (!r.opened) {
        preboot_warning_box("Disc Image Not Found", r.message + "\n\nSelected path:\n" + path);
        return false;
    }
    if (!r.iso_found || !r.serial_ok)
        preboot_warning_box("Disc Image Warning",
                            r.message + "\n\nThis may be the wrong game or a corrupt image. The runtime will try to run it anyway.");
    return true;
}
