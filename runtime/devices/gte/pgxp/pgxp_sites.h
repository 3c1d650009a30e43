/* Precision tracking control: suspension while guest code is re-run, the GTE side's
 * geometry-correction switch, the memory shadow's drop on guest stores, and the reset
 * after a state load. */
#ifndef MORVELANT_PGXP_SITES_H
#define MORVELANT_PGXP_SITES_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 if it suspended, 0 if already suspended. */
int pgxp_suspend(void);
void pgxp_resume(void);
int pgxp_tracking_suspended(void);

void gte_geometry_correction_enable(int on);
int gte_geometry_correction_enabled(void);
/* What re-evaluates whether the CPU-mode shadow is needed when the switch changes (the
 * GPU's); null: the shadow follows the switch and the widescreen margin. */
void pgxp_set_precise_mode_update(void (*update)(void));

/* A guest store reached a word that may hold a memory-shadow record. */
void pgxp_mem_invalidate(uint32_t address);

/* After a save state was loaded: canonical GTE registers, every shadow starts over. */
void gte_state_loaded(cpu_state* cpu);

/* The site hook compiled game code calls after a listed LW, SW or MFC2 (the
 * recompiler's --pgxp-site); the interpreter's own calls (from_interp) are ignored. */
void pgxp_site_hook(cpu_state* cpu, uint32_t pc, uint32_t insn, int32_t from_interp);

/* Installs the interpreter's tracking hooks and the bus's store hook (idempotent). */
void pgxp_install_hooks(void);

#ifdef __cplusplus
}
#endif
#endif
