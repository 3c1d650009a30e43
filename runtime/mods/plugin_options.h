// The option texts of the built-in feature plugins and the codes the host reads. Every
// comparison is exact; an option not given is the empty text.
#pragma once
#include <cstdint>
#include <string>

namespace MorvelantV4 {

enum class PluginOption {
    screen_model,
    scanlines,
    scanline_strength,
    smoothing,
    texture_filtering,
    fmv_filtering,
    rewind_buffer,
    rewind_interval,
    resolution,
};

int32_t plugin_option_code(PluginOption option, const std::string& text);

// A base-10 integer that fills the whole text (leading blanks and a sign allowed).
bool plugin_option_integer(const std::string& text, long* out);

}  // namespace MorvelantV4
