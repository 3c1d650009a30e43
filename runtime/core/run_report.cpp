// Placeholder: the report writer replaces this.
#include "core/run_report.h"

extern "C" void write_run_report(const char*, const void*) {}
