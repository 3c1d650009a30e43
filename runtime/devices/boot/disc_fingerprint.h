/* The two digests that name a disc image: the TOC fingerprint (its track layout) and the
 * disc fingerprint (its data), and the supported-disc verification that compares them
 * with the build's allow lists. An empty list imposes nothing. */
#ifndef MORVELANT_DEVICES_DISC_FINGERPRINT_H
#define MORVELANT_DEVICES_DISC_FINGERPRINT_H
#include <cstdint>
#include <string>
#include <vector>

#include "devices/disc/cd_image.h"

/* SHA-256 of the "morvelant-toc-v1" text of the image's tracks, 64 lowercase hex digits. */
std::string disc_toc_fingerprint(cd_image* image);
/* The text the TOC fingerprint hashes. */
std::string disc_toc_text(cd_image* image);

/* 0 on success, 1 when the file cannot be opened, 2 when reading it fails. */
int file_sha256(const std::string& path, uint8_t out[32]);
std::string hex_digest(const uint8_t digest[32]);

bool disc_fingerprint(const std::string& path, std::string* fingerprint, std::string* error);
bool verify_disc_layout(const std::string& path, const std::vector<std::string>& allowed_digests,
                        std::string* message, const std::vector<std::string>& allowed_tocs);

/* The build's supported-disc lists (both empty in this build); tests set their own. */
void disc_set_supported_lists(const std::vector<std::string>& digests, const std::vector<std::string>& tocs);
const std::vector<std::string>& disc_supported_digests();
const std::vector<std::string>& disc_supported_tocs();
#endif
