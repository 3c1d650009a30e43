/* The execution event ring written whole as a JSON array, for runs that keep it beside
 * their own outputs. */
#ifndef MORVELANT_DEBUG_EVENT_RING_FILE_H
#define MORVELANT_DEBUG_EVENT_RING_FILE_H
#ifdef __cplusplus
extern "C" {
#endif

/* The last up to 65,536 events into `path` (event_ring.json when null): how many, -1 when
 * the file cannot be opened. */
int event_ring_write_json(const char* path);

#ifdef __cplusplus
}
#endif
#endif
