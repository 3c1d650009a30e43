// Fuzz entry of what the save-state trial reads of the saves folder: the input's first
// byte picks the reader. A state's file name: accepted names are the canonical ones, so
// they write back byte for byte. A state's file under a canonical name: its header reads
// as the listing reads it, and restamping it changes the identity words (and the
// fingerprint) only, or nothing at all for a file that is no state. A trial run's log: a
// whole recording line appended after it counts only where the log counted none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "launcher/trial/state_files.h"
#include "launcher/trial/trial_run.h"

using namespace vantorque::launcher;

namespace {

bool name_holds(const std::string& name) {
    const auto slot = parse_state_file_name(name);
    if (!slot) return true;
    if (*slot > 11) return false;
    const uint32_t entry = uint32_t(std::stoul(name.substr(6, 8), nullptr, 16));
    return state_slot_file_name(entry, *slot) == name;
}

bool only_identity_changed(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, bool fingerprint) {
    if (after.empty()) return true;
    if (after.size() != before.size()) return false;
    for (size_t i = 0; i < before.size(); ++i) {
        const bool identity = (i >= 16 && i < 28) || (fingerprint && i >= 32 && i < 36);
        if (!identity && after[i] != before[i]) return false;
    }
    return true;
}

bool header_holds(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const auto path = fuzz_support::write_input("state_8001A2B4_slot07.pst", data, size);
    const auto state = read_state_header(path);
    const BuildIdentity to{0xA5A5A5A5u, 1, 2};
    const auto restamped = restamp_state(bytes, to, std::nullopt);
    const auto with_fingerprint = restamp_state(bytes, to, 0x5A5A5A5Au);
    // A state's header is what the restamp accepts.
    if (bool(state) != !restamped.empty() || restamped.empty() != with_fingerprint.empty()) return false;
    if (!only_identity_changed(bytes, restamped, false) || !only_identity_changed(bytes, with_fingerprint, true))
        return false;
    if (!state) return true;
    if (state->slot != 7 || !state->tag.empty()) return false;
    const auto again = restamp_state(restamped, identity_of(*state), state->fingerprint);
    return again == bytes && read_file_bytes(path) == bytes;
}

bool log_holds(const uint8_t* data, size_t size) {
    std::vector<uint8_t> log(data, data + size);
    const uint64_t frames = capsule_frames_recorded(log);
    const std::string line = "\nvantorque: capsule: 60 frames in capsules/a.vtc (the asked length)\n";
    log.insert(log.end(), line.begin(), line.end());
    const uint64_t after = capsule_frames_recorded(log);
    return frames ? after == frames : (after == 0 || after == 60);
}

}  // namespace

bool fuzz_state_trial_texts(const uint8_t* data, size_t size) {
    if (size == 0) return true;
    const uint8_t* rest = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 3) {
        case 0:
            return name_holds(std::string(reinterpret_cast<const char*>(rest), length));
        case 2:
            return log_holds(rest, length);
        default:
            return header_holds(rest, length);
    }
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_state_trial_texts(data, size)) __builtin_trap();
    return 0;
}
#endif
