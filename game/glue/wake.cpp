/*
 * Turns the serial noted at start-up into one atomic flag, false until then; the flag is stored
 * before take_up is called, because that call passes on awake().
 */
#include "game/glue/wake.h"

#include <atomic>

#include "game/glue/site_rows.h"

namespace vantorque::wake {
namespace {
std::atomic<bool> supported_disc{false};
std::string serial_noted;  // written and read by start-up alone
}  // namespace

void note_disc_serial(std::string_view serial) {
    serial_noted.assign(serial);
    supported_disc.store(serial == kSupportedSerial);
    vantorque::sites::take_up(awake());
}

bool awake() { return supported_disc.load(); }

std::string disc_serial() { return serial_noted; }

}  // namespace vantorque::wake
