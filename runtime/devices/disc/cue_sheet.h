/* Cue sheets: the FILE, TRACK, INDEX, PREGAP and POSTGAP records, the track file names
 * resolved against the sheet's folder, and the raw-or-cooked decision for a track file.
 * Times inside a sheet count frames (75 a second) from the start of their file. */
#ifndef MORVELANT_DEVICES_CUE_SHEET_H
#define MORVELANT_DEVICES_CUE_SHEET_H
#include <stdbool.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Whether a BIN or CUE image stores raw 2352-byte sectors; false when that cannot be told. */
bool disc_image_probe_raw(const char* path, bool* raw);

#ifdef __cplusplus
}

#include <cstddef>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

struct cue_file {
    std::string name;            /* as written on the FILE line, case kept */
    std::filesystem::path path;  /* resolved against the sheet's folder */
    uint8_t binary = 0;
    uint8_t exists = 0;
};

struct cue_track {
    int32_t number = 0;
    uint8_t audio = 0;
    uint64_t file_index = 0;
    int32_t index01 = 0;
    int32_t index00 = 0;
    uint8_t has_index00 = 0;
    int32_t pregap = 0;
    int32_t postgap = 0;
    int32_t sector_size = 0;     /* 2048, 2336 or 2352; 0 when the type declares none */
    uint8_t mode1 = 0;           /* MODE1 track: user data at byte 16 of a raw sector */
};

struct cue_sheet {
    uint8_t read = 0;
    std::vector<cue_file> files;
    std::vector<cue_track> tracks; /* in the order of their INDEX 01 lines */
};

cue_sheet parse_cue_sheet(const std::filesystem::path& path);
/* The same reader over text already in memory; folder resolves the file names. */
cue_sheet parse_cue_text(std::istream& text, const std::filesystem::path& folder);

bool cue_is_playable(const cue_sheet& sheet);
bool cue_has_non_binary_file(const cue_sheet& sheet);
size_t cue_first_data_file(const cue_sheet& sheet);
std::filesystem::path resolve_track_file_path(const std::filesystem::path& folder,
                                              const std::string& name);
bool path_has_extension(const std::filesystem::path& path, const char* extension);

/* declared: the track files' common declared size, 0 for none, -1 when they disagree. */
bool detect_raw_sectors(std::istream& stream, uint64_t size, int32_t declared, bool* raw);
/* Frames of a cue time; false when a field is out of range (ss < 60, ff < 75, mm < 100). */
bool cue_time_frames(int minutes, int seconds, int frames, int32_t* out);
#endif
#endif
