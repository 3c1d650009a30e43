// The plug-in is opened by its absolute path. Its RUNPATH is "$ORIGIN" and the programs
// carry RUNPATH only, never DT_RPATH (which would reach a loaded library's dependencies),
// so FFmpeg comes from hd-codec or the system's folders, never from beside the programs.
#include "launcher/shared/hd_decoder_loader.h"

#include "launcher/shared/hd_files.h"

namespace fs = std::filesystem;

namespace vantorque::movies {

namespace {

bool acceptable(const hd_decoder_api* table) {
    return table && table->version == HD_DECODER_API_VERSION && table->open_decoder && table->read_frame &&
           table->close_decoder;
}

}  // namespace

HdDecoderModule load_hd_decoder(const fs::path& program_folder) {
    HdDecoderModule loaded;
    if (program_folder.empty()) return loaded;
    const fs::path folder = fs::absolute(program_folder) / kHdCodecFolderName;
    if (!is_plain_folder(folder)) return loaded;
    const fs::path file = folder / kHdDecoderFileName;
    if (!is_plain_file(file)) return loaded;
    loaded.module = platform_dynlib_open(file.c_str(), nullptr, 0);
    if (!loaded.module) return loaded;
    auto entry = reinterpret_cast<hd_decoder_entry>(platform_dynlib_symbol(loaded.module, HD_DECODER_EXPORT_NAME));
    if (!entry) return loaded;
    const hd_decoder_api* table = entry();
    if (acceptable(table)) loaded.table = table;
    return loaded;
}

void unload_hd_decoder(HdDecoderModule& decoder) {
    platform_dynlib_close(decoder.module);
    decoder = {};
}

}  // namespace vantorque::movies
