// Timed runs of a poll loop: a load that may read I_STAT, I_MASK or a root counter's
// count gets a second timing of its run, with that load reaching the register, so the
// run can stay in its fast form across the poll (the register's answer needs no device
// catch-up while nothing is due, which the run's guard already vouches for).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emit_timing.h"

namespace recomp {

struct IrqLoad {
    size_t index = 0;     // of the load in the run's words
    uint32_t cycles = 0;  // the run's cycles through the load, with it reaching the register
    RunPoint end;         // the run's end then
};

// The run's load that may poll such a register (its offset names one from the I/O base),
// when it is the run's last point that can leave the fast form and
// the run then charges no more cycles than its guard tests.
std::optional<IrqLoad> irq_load_of(const std::vector<uint32_t>& words, const RunTiming& ram);

// The load's value expression: vt_rload_io with the run's bail record `bail`.
std::string irq_load_value(const IrqLoad& load, uint32_t pc, uint32_t w, const std::string& a,
                           const std::string& bail);

// The run's end: the register timing's when the load reached one, else `ram_end`'s.
std::string irq_run_end(const IrqLoad& load, const RunPoint& ram_end, const std::string& bails);

// The flag the run's loads set, cleared with each guard.
constexpr const char* kIrqFlag = "si";

}  // namespace recomp
