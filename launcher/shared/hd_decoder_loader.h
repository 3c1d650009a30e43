// Loading the movie decoder plug-in from the hd-codec folder of a program folder: only the
// real file in a real folder, with its own libraries found in hd-codec or the system's
// folders, and only a table of the version this code knows.
#pragma once
#include <filesystem>

#include "movie_decoder/hd_decoder_api.h"
#include "platform/dynlib.h"

namespace vantorque::movies {

inline constexpr const char* kHdCodecFolderName = "hd-codec";
inline constexpr const char* kHdDecoderFileName = "VantorqueMovieDecoder.so";

// Owned by the caller: a module can be loaded without an accepted table.
struct HdDecoderModule {
    platform_dynlib* module = nullptr;
    const hd_decoder_api* table = nullptr;
};

// Nothing loaded when the folder is empty or anything on the way is not plain. Throws
// only the file-system error of "absolute".
HdDecoderModule load_hd_decoder(const std::filesystem::path& program_folder);
// Frees the library; the table must not be used afterwards.
void unload_hd_decoder(HdDecoderModule& decoder);

}  // namespace vantorque::movies
