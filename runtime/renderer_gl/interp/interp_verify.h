/* With PSX_GL_TEMPORAL_VERIFY=1, the first three geometry redraws of a presenter start
 * are also made at fraction 1 and set against the capture, one line each. */
#ifndef MORVELANT_RENDERER_GL_INTERP_VERIFY_H
#define MORVELANT_RENDERER_GL_INTERP_VERIFY_H

/* Under interp_mutex on the presenter's context: uses one check of the budget when the
 * newest mesh moves, a failed redraw too. */
void interp_endpoint_check(int x, int y, int width, int height);

#endif
