#include "platform/process.h"

#include <unistd.h>

extern "C" uint32_t platform_process_id(void) { return static_cast<uint32_t>(::getpid()); }
