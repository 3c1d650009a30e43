// What the capture triggers report: the debug server's autocompile_status fields and the
// bench statistics.
#include <cstdio>

#include "overlays/capture/capture_state.h"

namespace {

// Turns the shared trigger record into plain numbers, a gate name and one JSON fragment, without
// changing it. The getters with several results write through optional pointers; the status text
// gathers the same fields in one call. This table is indexed by the gate number, so it must keep
// the order of CaptureGate.
const char* const kGateNames[] = {"none", "write-join", "write-retry", "provider-pending", "disabled", "write-busy",
                                  "interval"};
constexpr uint64_t kWedgedMs = 30000;

template <typename T>
void put(T* out, T value) {
    if (out) *out = value;
}

}  // namespace

extern "C" {

uint32_t overlay_capture_entry_count(void) { return uint32_t(capture_triggers().entries.size()); }

void overlay_capture_trigger_stats(int* auto_enabled, uint32_t* triggers, uint64_t* last_dispatch_pressure) {
    const CaptureTriggers& t = capture_triggers();
    put(auto_enabled, int(t.auto_on));
    put(triggers, t.triggers);
    put(last_dispatch_pressure, t.dispatch_pressure);
}

uint64_t overlay_capture_insn_pressure(void) { return capture_triggers().insn_pressure; }

void overlay_capture_backoff(uint32_t* multiplier, uint32_t* futile_skips) {
    put(multiplier, capture_triggers().multiplier);
    put(futile_skips, capture_triggers().futile_skips);
}

void overlay_capture_writer_state(int* armed, int* writer_state, int* job_pending, uint32_t* job_attempts,
                                  int* provider_pending, uint32_t* provider_attempts) {
    const CaptureTriggers& t = capture_triggers();
    put(armed, int(t.armed));
    put(writer_state, t.write_state.load());
    put(job_pending, int(t.pending != nullptr));
    put(job_attempts, t.pending ? t.pending->attempts : 0u);
    put(provider_pending, int(t.provider_digest != 0));
    put(provider_attempts, t.provider_attempts);
}

// "none" means that the last tick got as far as sampling, or that no tick has run yet; it does not
// mean a snapshot was taken.
const char* overlay_capture_gate_name(void) { return kGateNames[capture_triggers().gate]; }

uint64_t overlay_capture_ms_since_sample(void) {
    const CaptureTriggers& t = capture_triggers();
    const uint64_t now = capture_now_ms();
    // Zero stands for no sample yet, and also for a clock that reads earlier than the sample,
    // where the unsigned subtraction would wrap to a huge age.
    return !t.sampled || now < t.sample_ms ? 0 : now - t.sample_ms;
}

int overlay_capture_status_fields(char* buffer, unsigned size) {
    const CaptureTriggers& t = capture_triggers();
    const uint64_t since = overlay_capture_ms_since_sample();
    // With auto capture off the tick does not sample, so a growing age is no sign of trouble then.
    const int wedged = t.auto_on && t.sampled && since > kWedgedMs;
    // The text starts with a comma and ends at the "compile" key, so the caller supplies a field
    // before it and a value after it. A return value of size or more means the text was cut.
    return std::snprintf(buffer, size,
                         ",\"autocapture_enabled\":%d,\"triggers\":%u,\"futile_skips\":%u,\"backoff_mult\":%u,"
                         "\"last_pressure\":%llu,\"last_insns_pressure\":%llu,\"autocapture\":{\"wedged\":%d,"
                         "\"gate\":\"%s\",\"ms_since_sample\":%llu,\"capture_active\":%d,\"write_state\":%d,"
                         "\"write_job_pending\":%d,\"write_job_attempts\":%u,\"provider_pending\":%d,"
                         "\"provider_attempts\":%u},\"compile\":",
                         int(t.auto_on), t.triggers, t.futile_skips, t.multiplier,
                         (unsigned long long)t.dispatch_pressure, (unsigned long long)t.insn_pressure, wedged,
                         overlay_capture_gate_name(), (unsigned long long)since, int(t.armed), t.write_state.load(),
                         int(t.pending != nullptr), t.pending ? t.pending->attempts : 0u, int(t.provider_digest != 0),
                         t.provider_attempts);
}

}  // extern "C"
