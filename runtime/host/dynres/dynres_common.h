/* What the two controllers' files share: the load model, the level tables, blocks,
 * relapses and the share learning. */
#ifndef MORVELANT_HOST_DYNRES_COMMON_H
#define MORVELANT_HOST_DYNRES_COMMON_H
#include "host/dynres/dynres_controllers.h"

namespace dynres_detail {

inline constexpr double kNever = -1e9;

double predict(double share, double load, int from, int to);
/* Zeroed state, clamped levels, per-level tables, share and block duration. */
void init_common(DynresCommon& c, int floor, int ceiling, int start, double share, double block_base,
                 double up_block_initial);
void set_reason(DynresCommon& c, const char* reason, double now);
/* Blocks down steps, the duration starting over after a long quiet. */
void block_down(DynresCommon& c, double now, double base, double max, double reset);
/* A down step soon after stepping up into the level blocks up steps into it. */
void relapse_check(DynresCommon& c, double now, double relapse_s, double up_block_max);
void up_block_expiry(DynresCommon& c, double now, double expiry, double initial);
/* Learns the share from a verified step. */
void learn_share(DynresCommon& c, double load, double rate);
void start_verify(DynresCommon& c, int to, bool down, double load_before, bool pending);

}  // namespace dynres_detail

#endif
