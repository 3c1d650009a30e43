// Model-space translation matching: candidate translations from the matches so far, their
// scores on the model table, the chosen one and the static, vertical and secondary ones
// near it.
#include <cstdlib>
#include <initializer_list>

#include "renderer_gl/interp/mesh/face_match_internal.h"

namespace {

// A chosen translation needs kLeastScore uncontested claims, while a translation near it needs
// only kLeastSecondary. kLeastScore also limits how many model faces collect probes when no match
// gives a translation.
constexpr int kMostCandidates = 32, kMostPicks = 8, kLeastScore = 8, kLeastSecondary = 4;

struct Shift {
    int32_t v[3];
    bool operator==(const Shift& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
    bool zero() const { return v[0] == 0 && v[1] == 0 && v[2] == 0; }
};

struct Candidates {
    Shift shift[kMostCandidates];
    int32_t count[kMostCandidates];
    bool picked[kMostCandidates];
    int n = 0;

    int find(const Shift& s) const {
        for (int i = 0; i < n; ++i)
            if (shift[i] == s) return i;
        return -1;
    }
    // Later new translations are dropped once the list is full; listed ones still count.
    void add(const Shift& s, bool count_again) {
        const int i = find(s);
        if (i >= 0) {
            count[i] += count_again;
        } else if (n < kMostCandidates) {
            shift[n] = s;
            count[n] = 1;
            picked[n++] = false;
        }
    }
};

// The one translation that carries all three corners of cur onto prev, if there is one.
bool corner_shift(const MeshFace& prev, const MeshFace& cur, Shift* s) {
    // Corner 0 sets the shift and the six remaining coordinates must repeat it exactly. Widening
    // to 32 bits first keeps the difference of two 16-bit values from overflowing.
    for (int c = 0; c < 3; ++c) s->v[c] = int32_t(prev.model[c]) - cur.model[c];
    for (int i = 3; i < 9; ++i)
        if (int32_t(prev.model[i]) - cur.model[i] != s->v[i % 3]) return false;
    return true;
}

// Lets every match with equal keys vote for its translation, so count is the number of faces that
// agree on it.
void collect(const MeshMatchRun* run, Candidates* list) {
    for (int32_t k = 0; k < run->cur_count; ++k) {
        const int32_t m = run->match[k];
        if (m < 0) continue;
        const MeshFace &p = run->prev[m], &c = run->cur[k];
        Shift s;
        if (p.has_model && c.has_model && p.key == c.key && corner_shift(p, c, &s)) list->add(s, true);
    }
    if (list->n) return;
    // Nothing matched yet: look for the first few model faces among the previous faces of their key.
    for (int32_t k = 0, tried = 0; k < run->cur_count && tried < kLeastScore; ++k) {
        const MeshFace& c = run->cur[k];
        if (!c.valid || !c.has_model) continue;
        // Only valid model faces use up a try, and the first one that yields a candidate ends the
        // search.
        ++tried;
        for (int32_t p = 0; p < run->prev_count; ++p) {
            const MeshFace& f = run->prev[p];
            Shift s;
            // A translation found again keeps its count of 1 here, because one face may meet many
            // previous faces with its key. All candidates then tie and are picked in the order
            // found.
            if (f.valid && f.has_model && f.key == c.key && corner_shift(f, c, &s)) list->add(s, false);
        }
        if (list->n) return;
    }
}

bool vertical_variant(const Shift& r, const Shift& b) {
    // In 64 bits: a carried translation may hold any value.
    const int64_t ry = r.v[1], by = b.v[1];
    // Same x and z, but a small y well short of the chosen one. With b = (10, -60, 5), r = (10,
    // -20, 5) passes: 20 is at most 24, below 60, and 40 away from -60. A y of -40 fails the first
    // limit.
    return !r.zero() && r.v[0] == b.v[0] && r.v[2] == b.v[2] && std::abs(ry) <= 24 && std::abs(ry) < std::abs(by) &&
           std::abs(ry - by) >= 25;
}

bool near(const Shift& r, const Shift& b) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int64_t(r.v[c]) - b.v[c]) > 24) return false;
    return true;
}

// Matches the claimers under s whose claims stood alone, with the given kind.
int32_t take_claims(MeshMatchRun* run, const Shift& s, int32_t g, MeshClaimers who, int32_t kind) {
    int32_t taken = 0;
    for (int32_t k = 0; k < run->cur_count; ++k) {
        if (!mesh_claimer(run, k, who)) continue;
        const int32_t slot = mesh_model_entry(run, k, s.v);
        // The tag 2 * g + 2 marks a lone claim of generation g. Generation 3 gives 8 and
        // generation 4 gives 10, so tags left by earlier passes do not count and the table needs
        // no clearing between them.
        if (slot < 0 || run->model[slot].index != 2 * g + 2) continue;
        run->match[k] = run->model[slot].first;
        run->kind[k] = kind;
        // A consumed entry is no longer returned by mesh_model_entry, so later passes cannot give
        // the same previous face to another current face.
        run->model[slot].flag = 1;
        ++taken;
    }
    return taken;
}

// Counts without consuming, so that match_near can drop a weak translation before take_claims
// changes any match.
int32_t uncontested(const MeshMatchRun* run, const Shift& s, int32_t g) {
    int32_t n = 0;
    for (int32_t k = 0; k < run->cur_count; ++k) {
        if (!mesh_claimer(run, k, MESH_CLAIM_UNMATCHED)) continue;
        const int32_t slot = mesh_model_entry(run, k, s.v);
        n += slot >= 0 && run->model[slot].index == 2 * g + 2;
    }
    return n;
}

// Each translation acts in just one of the two passes: vertical variants in the second, zero and
// the near ones in the first. Zero needs no nearness test, since still faces may lie far from the
// chosen motion.
void match_near(MeshMatchRun* run, const Shift& r, const Shift& best, bool vertical_pass) {
    if (r == best || vertical_variant(r, best) != vertical_pass) return;
    const bool is_static = r.zero() || vertical_pass;
    if (!is_static && !near(r, best)) return;
    const int32_t g = run->generation++;
    mesh_model_claim(run, r.v, g, MESH_CLAIM_UNMATCHED);
    if (uncontested(run, r, g) >= kLeastSecondary)
        take_claims(run, r, g, MESH_CLAIM_UNMATCHED, is_static ? MESH_KIND_STATIC : MESH_KIND_SECONDARY);
}

}  // namespace

// Scores zero, the carried translation and the most frequent candidates, then rebuilds the model
// matches under the winner. A winner below kLeastScore clears the translation and returns 0 before
// any match is reset, so the earlier matches stay.
extern "C" int32_t mesh_match_translations(MeshMatchRun* run, int32_t translation[3]) {
    Candidates list;
    collect(run, &list);
    const Shift zero{{0, 0, 0}}, state{{translation[0], translation[1], translation[2]}};
    Shift best = zero;
    int32_t best_score = mesh_model_claim(run, zero.v, run->generation++, MESH_CLAIM_ALL);
    auto score = [&](const Shift& s) {
        const int32_t n = mesh_model_claim(run, s.v, run->generation++, MESH_CLAIM_ALL);
        // Strictly greater, so a tie keeps the translation scored earlier: zero first, then the
        // carried one, then the candidates by falling count.
        if (n > best_score) {
            best_score = n;
            best = s;
        }
    };
    if (!state.zero()) score(state);
    for (int pick = 0; pick < kMostPicks; ++pick) {
        int top = -1;
        for (int i = 0; i < list.n; ++i)
            if (!list.picked[i] && list.count[i] > 0 && (top < 0 || list.count[i] > list.count[top])) top = i;
        if (top < 0) break;
        list.picked[top] = true;
        // Zero and the carried translation already have their scores. Skipping them here still
        // uses up one of the kMostPicks rounds.
        if (!(list.shift[top] == zero) && !(list.shift[top] == state)) score(list.shift[top]);
    }
    if (best_score < kLeastScore) {
        translation[0] = translation[1] = translation[2] = 0;
        return 0;
    }
    // Candidates scored after the winner have put their own tags on the table, so the winner
    // claims once more under a fresh generation for take_claims to read.
    const int32_t g = run->generation++;
    mesh_model_claim(run, best.v, g, MESH_CLAIM_ALL);
    // Faces with model coordinates are matched by the chosen translation alone from here on.
    for (int32_t k = 0; k < run->cur_count; ++k)
        if (run->cur[k].has_model) {
            run->match[k] = -1;
            run->kind[k] = MESH_KIND_NONE;
        }
    take_claims(run, best, g, MESH_CLAIM_ALL, MESH_KIND_KEY);
    // Only faces still unmatched are offered, so the order sets precedence: near translations,
    // then zero, then the vertical variants.
    for (bool vertical_pass : {false, true}) {
        for (int i = 0; i < list.n; ++i) match_near(run, list.shift[i], best, vertical_pass);
        match_near(run, zero, best, vertical_pass);
    }
    for (int c = 0; c < 3; ++c) translation[c] = best.v[c];
    return best_score;
}
