#include "launcher/disc/supported_discs.h"

#include <stdexcept>

#include "launcher/disc/disc_messages.h"
#include "launcher/disc/supported_disc_digest.h"
#include "platform/stream_file.h"

namespace vantorque::launcher {

OpenFiles::~OpenFiles() { platform_stream_close(fd_); }

std::span<const SupportedDisc> supported_discs() {
    static const SupportedDisc table[] = {
        {"SLUS-09921", "Vantorque (USA)", 636350064, VT_SUPPORTED_DISC_SHA256, "game.toml"},
    };
    return table;
}

const SupportedDisc& find_supported_disc(uint64_t size, const std::string& digest,
                                         std::span<const SupportedDisc> table) {
    for (const SupportedDisc& disc : table)
        if (disc.image_bytes == size && disc.sha256 == digest) return disc;
    throw std::runtime_error(kDigestMismatch);
}

bool size_is_supported(uint64_t size, std::span<const SupportedDisc> table) {
    for (const SupportedDisc& disc : table)
        if (disc.image_bytes == size) return true;
    return false;
}

}  // namespace vantorque::launcher
