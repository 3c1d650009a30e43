/* Between the tracking control and the site lists. Not for other modules. */
#ifndef MORVELANT_PGXP_SITES_INTERNAL_H
#define MORVELANT_PGXP_SITES_INTERNAL_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Memory tracking on and not suspended. */
int pgxp_sites_tracking(void);
/* Clears the pending slots and every copy route's slot. */
void pgxp_sites_reset_slots(void);
/* Drops the word's memory-shadow record if current and clears its mark. */
void pgxp_mem_drop(uint32_t word);

#ifdef __cplusplus
}
#endif
#endif
