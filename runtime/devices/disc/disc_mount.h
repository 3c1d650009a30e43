/* Which file to mount for the disc image the player chose, and what to tell the player:
 * a healthy cue sheet as it is, an unusable one replaced by its payload file or explained,
 * a bare track file replaced by the cue sheet that describes it, a CHD as it is. */
#ifndef MORVELANT_DEVICES_DISC_MOUNT_H
#define MORVELANT_DEVICES_DISC_MOUNT_H
#include <cstdint>
#include <filesystem>
#include <string>

struct disc_mount_plan {
    std::filesystem::path chosen;    /* made absolute */
    std::filesystem::path mount;     /* the file to mount */
    std::filesystem::path data_file; /* the file that holds the data track */
    uint8_t is_cue = 0;
    uint8_t switched_to_cue = 0;
    uint8_t fell_back = 0;
    std::string message;             /* empty when there is nothing to tell */
};

disc_mount_plan validate_cue_for_play(const std::filesystem::path& path);
std::filesystem::path find_cue_for_track_file(const std::filesystem::path& path);
std::filesystem::path find_sibling_payload(const std::filesystem::path& path);
bool has_raw_image_extension(const std::filesystem::path& path);
std::filesystem::path make_absolute_path(const std::filesystem::path& path);
bool same_file_path(const std::filesystem::path& a, const std::filesystem::path& b);
#endif
