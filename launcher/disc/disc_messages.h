// The texts that more than one step of reading, verifying and importing a disc ends with.
#pragma once

namespace vantorque::launcher {

inline constexpr const char* kCannotReadImage =
    "Cannot read the disc image\nCheck that it exists and is not being changed by another program";
inline constexpr const char* kCannotReadSize = "Cannot read the image size";
inline constexpr const char* kCancelled = "Cancelled\nYour original image has been kept";
inline constexpr const char* kUnsupportedSize =
    "Unsupported image size or format\nUse the USA SLUS-09921 raw MODE2/2352 dump of 636,350,064 bytes\nCooked "
    "ISOs lose audio and video the game needs\nPAL and Japanese discs are not supported yet";
inline constexpr const char* kDigestMismatch =
    "The full disc SHA-256 does not match a supported revision\nThe image may be modified, damaged, or from "
    "another region\nUse an unmodified USA SLUS-09921 raw dump\nNo game data was installed and the game was not "
    "started";
inline constexpr const char* kCannotCreateData =
    "Cannot create game data\nExtract the build into a writable folder with enough free space";

}  // namespace vantorque::launcher
