/* The CD-ROM load acceleration a game description asks for: its warm routes and its
 * disc speed, handed to the drive after the device reset. */
#ifndef MORVELANT_HOST_DISC_SPEED_H
#define MORVELANT_HOST_DISC_SPEED_H
#include <cstdint>
#include <string>

struct runtime_defaults;

/* "instant", "4x", "2x" and anything else: divisors 0, 4, 2 and 1. */
int32_t disc_speed_divisor(const std::string& word);

/* One route per warm route of the description, each announced. */
void arm_warm_cd_routes(const runtime_defaults& rt);
/* The divisor (applied once the game runs) and the instant budget; announced when the
 * drive is to run faster than the console's. */
void apply_disc_speed(const runtime_defaults& rt);

#endif
