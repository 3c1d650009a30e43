/* The look at the disc before anything else in main: a disc of another regional program
 * starts that program and ends this one; a disc of this one goes on with the start-up. */
#ifndef MORVELANT_HOST_REGIONAL_PRESCAN_H
#define MORVELANT_HOST_REGIONAL_PRESCAN_H
#include <string>
#include <vector>

/* -1: go on with the start-up; 0 or more: the exit status. */
int prescan_regional_args(int argc, const char* const* argv);
/* The arguments the pre-scan forwards to another program. */
const std::vector<std::string>& regional_forwarded_args();

#endif
