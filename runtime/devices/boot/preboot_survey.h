/* The look at a disc image before the guest boots: can its data be opened, does it carry
 * an ISO 9660 volume, which game ID its SYSTEM.CNF names and which region that is, does it
 * carry the expected ID, and what its table of contents is. It reads the image alone (no
 * read hooks, mod sectors or patches), never changes it and logs nothing. */
#ifndef MORVELANT_DEVICES_PREBOOT_SURVEY_H
#define MORVELANT_DEVICES_PREBOOT_SURVEY_H
#include <cstdint>
#include <string>

#include "devices/disc/cd_image.h"

struct disc_inspection {
    uint8_t opened = 0;
    uint8_t iso_found = 0;
    std::string volume_id;
    std::string serial;
    std::string region;
    uint8_t expected_given = 0;
    uint8_t serial_matches = 0;
    uint8_t toc_via_cue = 0;
    uint8_t toc_bin_fallback = 0;
    uint8_t toc_cue_switched = 0;
    uint8_t toc_mounted = 0;
    int32_t track_count = 0;
    uint32_t leadout = 0;
    std::string toc_fingerprint;
    uint8_t netplay_ok = 1;
    std::string netplay_message;
    std::string error;
};

struct netplay_disc_requirements {
    uint8_t require_full_cue = 0;
    int32_t track_count = 0; /* 0 or less: any */
    uint8_t check_leadout = 0;
    uint32_t leadout = 0;
    std::string toc_fingerprint; /* empty: any */
};

disc_inspection inspect_disc_image(const std::string& path, const std::string& expected_id,
                                   const netplay_disc_requirements* requirements);
std::string boot_game_id_from_text(const uint8_t* bytes, size_t length);
std::string normalize_game_id(const std::string& text);
std::string region_from_game_id(const std::string& id);
void apply_netplay_disc_rules(disc_inspection& inspection, const netplay_disc_requirements& requirements);
bool is_chd_path(const std::string& path);

/* A primary volume descriptor: type 1, "CD001", version 1. */
bool is_primary_volume_descriptor(const uint8_t* sector);
/* Bytes 40 to 71 with trailing blanks and tabs cut. */
std::string volume_id_of(const uint8_t* sector);
/* The ID upper-cased, and its file-name form (SLUS-09921: SLUS_099.21). */
std::string game_id_upper(const std::string& id);
std::string game_id_file_form(const std::string& id);
#endif
