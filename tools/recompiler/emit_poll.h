// A poll loop's batch in closed form: a looping run whose one load reads I_STAT or
// I_MASK, whose value nothing changes before the batch's deadline, and whose other
// instructions are register arithmetic, repeats the same pass. Its registers then end a
// batch as the pass left them, but for counters stepped by a constant or by a register
// the pass leaves alone, which move by that step once a pass.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recomp {

// The statements that take `n` (a C expression) more passes of the run `words` (its
// branch back second last, slot last) at once, the load at `load` read from such a
// register: the counters' steps ("" for none), or nothing where the pass's registers are
// not of that form.
std::optional<std::string> poll_passes(const std::vector<uint32_t>& words, size_t load, const std::string& n);

}  // namespace recomp
