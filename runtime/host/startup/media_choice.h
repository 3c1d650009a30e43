/* The BIOS and disc images the run uses: a named one, else the configured or remembered
 * one, else a prompt (refused with a line in a headless run), else the program's own
 * BIOS image where the game allows it. */
#ifndef MORVELANT_HOST_MEDIA_CHOICE_H
#define MORVELANT_HOST_MEDIA_CHOICE_H
#include <filesystem>
#include <string>

/* `openbios`: the game lets the build fall back to its own image. Empty when none. */
std::filesystem::path select_bios(const std::string& text, const char* argv0, bool named, bool openbios);
std::filesystem::path resolve_bios_path(const std::string& text, const char* argv0);
std::filesystem::path bios_file_lookup(const std::filesystem::path& path);
/* The BIOS module builder's cache root (the program folder), stored by select_bios. */
const std::string& bios_cache_root();

std::filesystem::path select_disc(const std::filesystem::path& configured, const std::string& command_line,
                                  const std::string& expected_serial, const char* argv0);
/* The image play mounts for a path (a cue sheet beside a track file, a payload for an
 * unusable cue sheet). */
std::filesystem::path play_image_path(const std::filesystem::path& path);
/* The mod cache disc when the mod runtime has one, else the stock disc. */
std::filesystem::path host_choose_mount_disc(const std::filesystem::path& stock);

struct game_config;
/* The game description's required disc digests and track layouts against the image;
 * false with the refusal text. Without a game description nothing is required. */
bool host_verify_required_disc(const std::filesystem::path& image, const game_config* game, std::string* refusal);

#endif
