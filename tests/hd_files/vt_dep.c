/* The library the dependent stand-in plug-in needs. */
int vt_dep_answer(void) { return 42; }
