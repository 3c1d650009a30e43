/* Stand-ins of the movie decoder plug-in for the loader's tests, one library per form:
 * FAKE_VERSION, FAKE_NULL_READ, FAKE_NO_EXPORT and FAKE_NEEDS_DEP (a library of its own that
 * must be found through the plug-in's RUNPATH) choose what it offers. */
#include "movie_decoder/hd_decoder_api.h"

#ifndef FAKE_VERSION
#define FAKE_VERSION 1
#endif

#ifdef FAKE_NEEDS_DEP
int vt_dep_answer(void);
#endif

static hd_decoder* fake_open(const char* path, const hd_decoder_params* params) {
    (void)path;
    (void)params;
#ifdef FAKE_NEEDS_DEP
    (void)vt_dep_answer();
#endif
    return (hd_decoder*)0;
}

static int fake_read(hd_decoder* d, uint32_t frame, uint32_t* pixels, size_t capacity) {
    (void)d, (void)frame, (void)pixels, (void)capacity;
    return 0;
}

static void fake_close(hd_decoder* d) { (void)d; }

#ifndef FAKE_NO_EXPORT
static const hd_decoder_api table = {
    FAKE_VERSION, 0, fake_open,
#ifdef FAKE_NULL_READ
    0,
#else
    fake_read,
#endif
    fake_close,
};

const hd_decoder_api* vantorque_hd_decoder(void) { return &table; }
#else
int vantorque_other_entry(void) { return fake_read(0, 0, 0, 0); }
#endif
