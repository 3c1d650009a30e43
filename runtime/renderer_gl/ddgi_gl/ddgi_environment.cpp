// The PSX_DDGI_ overrides of one run, applied once through the setters they stand for.
#include "renderer_gl/ddgi_gl/ddgi_environment.h"

#include <stdlib.h>

#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/ddgi/ddgi_capture_internal.h"

namespace {

// Reads the overrides from the process environment and hands most of them to the renderer's
// setters, keeping the lamp view and the two sun values in this object for ddgi_environment to
// return. The applied flag makes later calls return at once.
DdgiEnvironment env;

// A switch acts only when its first character is "1".
bool first_is_one(const char* name) {
    const char* v = getenv(name);
    return v && v[0] == '1';
}

}  // namespace

const DdgiEnvironment& ddgi_environment(void) { return env; }

void ddgi_apply_environment(void) {
    // A call made while overrides are not allowed does not set the flag, so they can still be
    // applied later.
    if (env.applied || !gl_settings.ddgi_environment) return;
    env.applied = true;
    if (const char* v = getenv("PSX_DDGI_STRENGTH")) gl_renderer_set_ddgi_strength((float)atof(v));
    if (first_is_one("PSX_DDGI_LIGHT")) gl_renderer_set_ddgi(1);
    if (const char* v = getenv("PSX_DDGI_SHADOW_STRENGTH")) gl_renderer_set_ddgi_shadow_strength((float)atof(v));
    if (const char* v = getenv("PSX_DDGI_LAMP_STRENGTH")) gl_renderer_set_ddgi_lamp_strength((float)atof(v));
    if (const char* v = getenv("PSX_DDGI_LAMP_VIEW")) env.lamp_view = atoi(v) != 0;
    // The sense is inverted: 0 hides the blobs.
    if (const char* v = getenv("PSX_DDGI_BLOBS")) ddgi_set_blobs_hidden(atoi(v) == 0);
    if (first_is_one("PSX_DDGI_SHADOWS")) gl_renderer_set_ddgi_shadows(1);
    if (first_is_one("PSX_DDGI_LAMPS")) gl_renderer_set_ddgi_lamps(1);
    if (first_is_one("PSX_DDGI_SUN")) gl_renderer_set_ddgi_sun(1);
    if (const char* v = getenv("PSX_DDGI_SUN_LIGHT")) env.sun_light = (float)atof(v);
    if (const char* v = getenv("PSX_DDGI_SUN_SHADE")) env.sun_shade = (float)atof(v);
}

// Restores only the values kept here; what the setters changed stays changed.
void ddgi_environment_reset(void) { env = DdgiEnvironment{}; }
