#include "game/glue/wake.h"

#include <atomic>

namespace vantorque::wake {
namespace {
std::atomic<bool> supported_disc{false};
}

void note_disc_serial(std::string_view serial) { supported_disc.store(serial == kSupportedSerial); }
bool awake() { return supported_disc.load(); }

}  // namespace vantorque::wake
