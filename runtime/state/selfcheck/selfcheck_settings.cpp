// The self-check's switches, read once, each clamped to its range.
#include <cstdlib>

#include "state/selfcheck/selfcheck.h"

namespace {

// Builds the self-check's configuration from named text values, obtained through the caller's
// lookup or the environment. Missing, empty or non-numeric text gives the default, and numbers
// outside a range move to its nearer end. Nothing is kept between calls.
const char* from_env(const char* name) { return std::getenv(name); }

// A decimal value, or `fallback` when unset, empty or not a number.
long long number(const char* (*lookup)(const char*), const char* name, long long fallback) {
    const char* text = lookup(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // Trailing text is ignored: "12abc" gives 12.
    return end == text ? fallback : v;
}

// Compares before narrowing, so -5 becomes lo and not a huge unsigned number.
uint32_t clamp(long long v, long long lo, long long hi) { return uint32_t(v < lo ? lo : v > hi ? hi : v); }

}  // namespace

extern "C" selfcheck_settings selfcheck_read_settings(const char* (*lookup)(const char* name)) {
    if (!lookup) lookup = from_env;
    selfcheck_settings s{};
    const char* on = lookup("PSX_RB_SELFCHECK");
    s.on = on && *on && *on != '0';
    s.interval = clamp(number(lookup, "PSX_RB_SELFCHECK_INTERVAL", 600), 120, 1000000);
    const long long span = number(lookup, "PSX_RB_SELFCHECK_SPAN", 32);
    // The upper limit also protects the window's arrays, which have SELFCHECK_SPAN_MAX entries and
    // are indexed up to span.
    s.span = span <= 3 ? 4 : clamp(span, 4, SELFCHECK_SPAN_MAX);
    s.fault = number(lookup, "PSX_RB_SELFCHECK_FAULT", 0) >= 1;
    s.prime = clamp(number(lookup, "PSX_RB_SELFCHECK_PRIME", 1), 0, 4);
    s.mash = number(lookup, "PSX_RB_SELFCHECK_MASH", 0) >= 1;
    s.mash_rate = clamp(number(lookup, "PSX_RB_SELFCHECK_MASH_RATE", 75), 1, 100);
    const long long seed = number(lookup, "PSX_RB_SELFCHECK_MASH_SEED", 12648430);
    s.mash_seed = seed == 0 ? 1 : uint32_t(seed);
    return s;
}
