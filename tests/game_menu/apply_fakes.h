#pragma once

// What the recording fakes were handed last; -1 for nothing.
struct ApplyRecord {
    int render_thread_wanted = -1;
};
extern ApplyRecord apply_record;
