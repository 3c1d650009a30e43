/* A texture pack of the replacement tree layout: a replacements folder of images named
 * by their texture keys, a dumps folder and an optional config.yaml. Besides its entry
 * table the pack carries texture dumping: the upload tracking, the snapshots and their
 * use records, the dump history and the writer, and the decoded images its preload keeps.
 * A new pack starts as the members say. */
#ifndef MORVELANT_TEXPACKS_TREE_PACK_H
#define MORVELANT_TEXPACKS_TREE_PACK_H
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "texpacks/dump_sources.h"
#include "texpacks/dump_writer.h"
#include "texpacks/entry_table.h"
#include "texpacks/image_cache.h"
#include "texpacks/pack_errors.h"
#include "texpacks/pack_options.h"
#include "texpacks/tree_tracking.h"

struct ReplacementTreePack {
    std::string root;                       // UTF-8
    std::filesystem::path replacement_dir;  // aliases resolve inside it
    std::filesystem::path dumps_dir;
    PackErrorList errors;
    ReplacementEntryTable table;
    PackOptions options;

    std::vector<TreeUpload> uploads;  // oldest first, at most 8192
    std::vector<PageSnapshot> pages;
    std::vector<PendingCopy> pending_copies;
    bool copies_pending = false;
    std::deque<SourcePtr> sources;  // every snapshot of the pack, oldest first
    uint64_t source_bytes = 0;      // width x height x 2 over the listed snapshots
    uint64_t source_uses = 0;       // use records over all of them
    std::shared_ptr<texpack::DumpHistory> history = std::make_shared<texpack::DumpHistory>();
    uint32_t draw_count = 0;  // wraps
    uint64_t generation = 1;
    std::string last_error;  // replaced by each new message
    uint64_t next_checkpoint_ns = texpack_clock_now() + TEXPACK_CHECKPOINT_NS;
    uint64_t dumps_queued = 0;
    std::string messages;  // rebuilt for each info request
    ImageCache images;     // guarded by the writer's lock, as its counters are

    // Last, so that it is destroyed first: its thread ends before the rest goes.
    texpack::DumpWriter writer;
};

#endif
