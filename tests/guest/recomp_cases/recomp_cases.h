/* Fixed RAM words of the recompiler cases. */
#ifndef VT_RECOMP_CASES_H
#define VT_RECOMP_CASES_H

#define CASE_SELECT 0x80000F80   /* address of the case to run, written by the test */
#define CASE_OUT 0x80001000      /* the case's results */
#define CASE_OUT_WORDS 256

#endif
