// VantorqueNative: the whole start-up, the run and the shutdown are the host shell's.
#include "host/host_main.h"

int main(int argc, char** argv) { return host_main(argc, argv); }
