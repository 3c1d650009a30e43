// A reload's hand-over of the tree pack's tracking from the outgoing pack to the new one.
#include <deque>
#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

#include "texpacks/tree_pack.h"
#include "texpacks/tree_tracking.h"

namespace {

// Gathers the copies and their totals aside, so that a hand-over that fails on the way can stop
// before the new pack's tables are touched.
struct Adoption {
    ReplacementTreePack& fresh;
    std::unordered_map<const texpack::Source*, SourcePtr> copies;
    std::deque<SourcePtr> sources;  // in the order the copies were made
    uint64_t bytes = 0;
    uint64_t uses = 0;

    // Records that shared one snapshot share its copy.
    SourcePtr copy_of(const SourcePtr& old) {
        auto found = copies.find(old.get());
        if (found != copies.end()) return found->second;
        auto copy = std::make_shared<texpack::Source>(*old);
        // The copy brings the old snapshot's use records along, but it has to name the new pack as
        // its owner.
        copy->owner = &fresh;
        copies.emplace(old.get(), copy);
        sources.push_back(copy);
        bytes += uint64_t(copy->width) * copy->height * 2;
        uses += copy->uses.size();
        return copy;
    }
};

}  // namespace

int texpack_tree_adopt_tracking(ReplacementTreePack* fresh, const ReplacementTreePack* old) {
    if (!fresh || !old) return 0;
    if (fresh == old) return 1;
    try {
        Adoption a{*fresh, {}, {}, 0, 0};
        std::vector<TreeUpload> uploads = old->uploads;
        std::vector<PageSnapshot> pages = old->pages;
        for (TreeUpload& u : uploads) u.source = a.copy_of(u.source);
        for (PageSnapshot& p : pages) p.source = a.copy_of(p.source);
        // Tested only after all the copying, because a shared snapshot counts once: a page of 64 x
        // 256 halfwords adds 32768 bytes, however many records refer to it.
        if (a.bytes > fresh->options.max_hash_cache_vram_usage) return 0;
        // The new pack's own snapshots are about to be replaced, so their dumps go out first. The
        // steps after this one only swap, assign and count, so none of them can fail halfway.
        if (texpack_tree_drain_dumps(fresh, nullptr, 0) != 1) return 0;
        fresh->uploads.swap(uploads);
        fresh->pages.swap(pages);
        fresh->sources.swap(a.sources);
        fresh->source_bytes = a.bytes;
        fresh->source_uses = a.uses;
        fresh->history = old->history;
        fresh->pending_copies.clear();
        fresh->copies_pending = false;
        ++fresh->generation;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}
