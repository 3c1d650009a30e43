/* The PSX_DDGI_ overrides: applied once, at the first frame lit while environment
 * overrides are allowed, each through its setter; what has no setter is kept here. */
#ifndef MORVELANT_DDGI_ENVIRONMENT_H
#define MORVELANT_DDGI_ENVIRONMENT_H

struct DdgiEnvironment {
    bool applied = false;
    bool lamp_view = false;
    float sun_light = 0.45f, sun_shade = 0.4f;
};

const DdgiEnvironment& ddgi_environment(void);
void ddgi_apply_environment(void);
/* Tests: read again at the next frame. */
void ddgi_environment_reset(void);
#endif
