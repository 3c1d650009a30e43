/* The check of a candidate disc image before the host uses it: the supported-disc
 * verification refuses, an image whose data cannot be opened is refused with a box, and
 * one without an ISO 9660 volume or without the expected game ID is accepted with a
 * warning. */
#ifndef MORVELANT_DEVICES_DISC_CHECK_H
#define MORVELANT_DEVICES_DISC_CHECK_H
#include <cstdint>
#include <string>

struct disc_check_result {
    uint8_t opened = 0;
    uint8_t iso_found = 0;
    uint8_t serial_ok = 0;
    std::string message;
};

disc_check_result quick_disc_check(const std::string& path, const std::string& default_id);
bool host_check_disc_image(const std::string& path, const std::string& default_id);
#endif
