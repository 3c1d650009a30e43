// The sky's extension upwards: patches cut from the uniform band just under the captured
// picture's top, chosen strip by strip from the bottom among the candidates that match
// what lies below and beside them, and joined along minimum-cost seams. Deterministic for
// a sky identity (the random choice among the near-best is seeded by it).
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "game/sky/sky_worker.h"

namespace vantorque::sky {
namespace {

constexpr int kRows = 60;
// Both bounds leave headroom in 64 bits: a seam cost can be added to a capped sum, and kStartBest
// can grow by its twentieth, without overflow. That grown value is still below kExcluded, so a
// pass in which every candidate is excluded lists none.
constexpr int64_t kSeamCap = (int64_t(1) << 61) - 1, kStartBest = (int64_t(1) << 62) - 1;
constexpr int64_t kExcluded = std::numeric_limits<int64_t>::max();

struct Rgb {
    int r, g, b;
};
Rgb rgb(uint16_t c) { return {c & 31, c >> 5 & 31, c >> 10 & 31}; }
int brightness(const Rgb& c) { return 2 * c.r + 4 * c.g + c.b; }

// Distance around a circle of w columns, since the panorama closes on itself: with w 1280, columns
// 1270 and 10 are 20 apart, not 1260.
int wrapped(int a, int b, int w) {
    const int d = std::abs(a - b) % w;
    return std::min(d, w - d);
}
int wrap(int v, int w) { return (v % w + w) % w; }

struct Choice {
    int x = 0, y = -kRows;  // row -60: none
    bool none() const { return y == -kRows; }
};

// Rows and columns of rare or dark pixels in a rectangle, four lookups each.
struct Prefix {
    int stride = 0;
    std::vector<int32_t> sum;
    template <typename F>
    void build(int rows, int columns, F flag) {
        stride = columns + 1;
        // One extra row and column of zeros stand before the data, so that sums starting at row or
        // column 0 need no special case.
        sum.assign(size_t(rows + 1) * size_t(stride), 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                sum[size_t(r + 1) * stride + c + 1] = sum[size_t(r) * stride + c + 1] +
                                                      sum[size_t(r + 1) * stride + c] -
                                                      sum[size_t(r) * stride + c] + (flag(r, c) ? 1 : 0);
    }
    int64_t count(int y0, int x0, int y1, int x1) const {  // rows [y0, y1), columns [x0, x1)
        return int64_t(sum[size_t(y1) * stride + x1]) - sum[size_t(y0) * stride + x1] - sum[size_t(y1) * stride + x0] +
               sum[size_t(y0) * stride + x0];
    }
};

// The palette's colours and their squared distances.
struct Palette {
    Rgb colour[256];
    std::vector<int> d = std::vector<int>(256 * 256);
    explicit Palette(const uint16_t* words) {
        for (int i = 0; i < 256; ++i) colour[i] = rgb(words[i]);
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                const int dr = colour[a].r - colour[b].r, dg = colour[a].g - colour[b].g, db = colour[a].b - colour[b].b;
                d[size_t(a) * 256 + size_t(b)] = dr * dr + dg * dg + db * db;
            }
    }
    int dist(int a, int b) const { return d[size_t(a) * 256 + size_t(b)]; }
};

// Works on the mean brightness of each of the 60 rows. A band starts at the lowest row j, from 12
// down to 1, whose eight-row mean differs by more than the tolerance from every row above it, with
// all those rows on the same side of it. Without such a row the band starts at row 0.
SkyBand band_of(const SkyJob& job, const Palette& palette) {
    const int w = job.width;
    int lum[kRows];
    for (int r = 0; r < kRows; ++r) {
        int64_t sum = 0;
        for (int x = 0; x < w; ++x) sum += brightness(palette.colour[job.pixels[size_t(r) * size_t(w) + size_t(x)]]);
        lum[r] = int(sum / w);
    }
    auto mean = [&](int j) {
        int sum = 0;
        for (int k = j; k < j + 8; ++k) sum += lum[k];
        return sum / 8;
    };
    SkyBand b{0, 8, 8, 3, 5};
    for (int j = 12; j >= 1; --j) {
        const int m = mean(j), t = std::max(8, m / 6);
        bool all = true;
        for (int k = 0; k < j && all; ++k) all = std::abs(lum[k] - m) > t && (lum[k] < m) == (lum[0] < m);
        if (all) {
            b.row = j;
            break;
        }
    }
    const int m = mean(b.row), t = std::max(8, m / 6);
    int n = 0;
    while (b.row + n < kRows && std::abs(lum[b.row + n] - m) <= t) ++n;
    // The run of similar rows can be shorter than 8, even 0, as the mean of eight rows need not
    // match the first of them. The height is then raised to 8, which fits because the band starts
    // at row 12 at the latest.
    b.height = std::min(std::max(n, 8), kRows - b.row);
    // The patch is at most as high as the band, so at least one vertical position exists for it. A
    // band of 8 rows gives patch 8, overlap 3 and step 5; one of 20 or more gives 16, 6 and 10.
    b.patch = std::clamp(b.height - 4, 8, 16);
    b.overlap = b.patch * 6 / 16;
    b.step = b.patch - b.overlap;
    return b;
}

bool gradient_of(const SkyJob& job, const SkyBand& band, const Palette& palette) {
    const int w = job.width;
    auto p = [&](int r, int c) { return job.pixels[size_t(r) * size_t(w) + size_t(c)]; };
    int64_t h = 0, v = 0;
    for (int r = band.row; r + 4 < band.row + band.height; ++r)
        for (int c = 0; c + 4 < w; c += 2) {
            h += palette.dist(p(r, c), p(r, c + 4));
            v += palette.dist(p(r, c), p(r + 4, c));
        }
    // True when the change over four columns is under 15 percent of the change over four rows. The
    // comparison is strict, so a band of one flat colour, with both sums 0, is no gradient.
    return 100 * h < 15 * v;
}

bool usable(const SkyJob& job) {
    return job.width >= 256 && job.height >= kRows && job.pixels.size() >= size_t(job.width) * size_t(job.height);
}

class Synthesis {
  public:
    explicit Synthesis(const SkyJob& job) : job_(job), w_(job.width), palette_(job.palette) {}
    SkyResult run();

  private:
    uint8_t pixel(int r, int x) const { return job_.pixels[size_t(r) * size_t(w_) + size_t(x)]; }
    int dist(int a, int b) const { return palette_.dist(a, b); }
    void correct_rows();
    void penalties();
    uint64_t next();
    void strip(int y0, bool first);
    void block(int k, int y0, bool first);

    struct Sample {
        int value, row, column;
    };

    const SkyJob& job_;
    const int w_;
    const Palette palette_;
    // Points into this object's own palette_, so a copied Synthesis would still refer to the
    // palette of the one it was copied from.
    const Rgb* colour_ = palette_.colour;
    int j_ = 0, band_ = 8, patch_ = 8, overlap_ = 3, step_ = 5;
    std::vector<uint8_t> s_;  // 60 x 2W
    Prefix rare_, dark_;
    bool gradient_ = false;
    std::vector<int> edges_;  // x_0 .. x_K
    std::vector<uint8_t> canvas_;
    int height_ = 0, padded_ = 0;
    uint64_t x_ = 1;
    std::vector<Choice> previous_;
    Choice left_, first_;

    // Columns wrap, so a block that runs past the right edge continues at column 0.
    uint8_t& cell(int row, int column) { return canvas_[size_t(row) * size_t(w_) + size_t(wrap(column, w_))]; }
    // Columns do not wrap here: they must stay below twice the width. A start below w_ plus a
    // block no wider than w_ keeps to that.
    uint8_t src(int row, int column) const { return s_[size_t(row) * size_t(2 * w_) + size_t(column)]; }
};

// Each band row's colours moved towards the band's top rows, then the source image: the
// picture repeated once to the right.
void Synthesis::correct_rows() {
    int median[kRows][3];
    for (int r = 0; r < kRows; ++r) {
        int counts[3][32] = {};
        for (int x = 0; x < w_; ++x) {
            const Rgb& c = colour_[pixel(r, x)];
            ++counts[0][c.r], ++counts[1][c.g], ++counts[2][c.b];
        }
        for (int k = 0; k < 3; ++k) {
            // The median from a histogram: the smallest channel value with at least half the row's
            // pixels at or below it.
            int v = 0, below = counts[k][0];
            while (v < 31 && 2 * below < w_) below += counts[k][++v];
            median[r][k] = v;
        }
    }
    double reference[3] = {};
    for (int r = j_; r < j_ + 4; ++r)
        for (int k = 0; k < 3; ++k) reference[k] += median[r][k] / 4.0;
    bool occurs[256] = {};
    for (int r = j_; r < j_ + band_; ++r)
        for (int x = 0; x < w_; ++x) occurs[pixel(r, x)] = true;
    std::vector<int> present;  // in increasing order
    for (int i = 0; i < 256; ++i)
        if (occurs[i]) present.push_back(i);
    std::vector<uint8_t> remap(size_t(kRows) * 256);
    for (int r = 0; r < kRows; ++r)
        for (int i = 0; i < 256; ++i) remap[size_t(r) * 256 + size_t(i)] = uint8_t(i);
    for (int r = j_; r < j_ + band_; ++r)
        for (const int i : present) {
            // The shift that would bring this row's median to the reference: with a row median of
            // 10 and a reference of 12 in red, a red of 9 aims at 11.
            const double t[3] = {colour_[i].r + reference[0] - median[r][0], colour_[i].g + reference[1] - median[r][1],
                                 colour_[i].b + reference[2] - median[r][2]};
            auto away = [&](int c) {
                const double dr = colour_[c].r - t[0], dg = colour_[c].g - t[1], db = colour_[c].b - t[2];
                return dr * dr + dg * dg + db * db;
            };
            // The nearest colour is sought among those the band already uses, so the correction
            // brings in no palette entry new to the band. On a tie the index keeps itself, as a
            // replacement must be strictly nearer.
            int best = i;
            double nearest = away(i);
            for (const int c : present)
                if (away(c) < nearest) best = c, nearest = away(c);
            remap[size_t(r) * 256 + size_t(i)] = uint8_t(best);
        }
    s_.resize(size_t(kRows) * size_t(2 * w_));
    for (int r = 0; r < kRows; ++r)
        for (int x = 0; x < 2 * w_; ++x)
            s_[size_t(r) * size_t(2 * w_) + size_t(x)] = remap[size_t(r) * 256 + pixel(r, x % w_)];
}

// Rare colours of the corrected band and the dark features reaching up from its last row.
void Synthesis::penalties() {
    int64_t count[256] = {};
    for (int r = j_; r < j_ + band_; ++r)
        for (int x = 0; x < w_; ++x) ++count[src(r, x)];
    const int64_t total = int64_t(w_) * band_;
    bool rare[256];
    for (int c = 0; c < 256; ++c) {
        int64_t near = 0;
        for (int d = 0; d < 256; ++d)
            if (dist(c, d) <= 48) near += count[d];
        // Rare means under 0.25 percent of the band for the colour itself and under 2 percent
        // together with its near shades. The second test spares a thinly used shade of a common
        // colour.
        rare[c] = count[c] * 400 < total && near * 50 < total;
    }
    int64_t top = 0, near_top[256] = {};
    for (int r = j_; r < j_ + 4; ++r)
        for (int x = 0; x < w_; ++x) {
            top += brightness(colour_[pixel(r, x)]);
            ++near_top[pixel(r, x)];
        }
    const int64_t b = top / (4 * int64_t(w_));
    bool dark[256];
    for (int i = 0; i < 256; ++i) {
        int64_t close = 0;
        for (int d = 0; d < 256; ++d)
            if (dist(i, d) <= 12) close += near_top[d];
        // Dark means below two thirds of the mean brightness of the band's top four rows, with
        // similar colours filling under 2 percent of those rows: at width 1280, at most 102 of
        // 5120 pixels.
        dark[i] = close * 50 < 4 * int64_t(w_) && 3 * brightness(colour_[i]) < 2 * b;
    }
    std::vector<uint8_t> mask(size_t(kRows) * size_t(w_));
    std::vector<std::pair<int, int>> stack;
    const int last = j_ + band_ - 1;
    for (int x = 0; x < w_; ++x)
        if (dark[pixel(last, x)]) stack.emplace_back(last, x);
    while (!stack.empty()) {
        const auto [r, x] = stack.back();
        stack.pop_back();
        uint8_t& m = mask[size_t(r) * size_t(w_) + size_t(x)];
        // A pixel can be pushed by several neighbours; the mask test lets it spread once, which
        // ends the fill. Dark spots with no dark path to the band's last row stay unmarked.
        if (m || !dark[pixel(r, x)]) continue;
        m = 1;
        stack.emplace_back(r, wrap(x - 1, w_));
        stack.emplace_back(r, wrap(x + 1, w_));
        if (r > j_) stack.emplace_back(r - 1, x);
        if (r < last) stack.emplace_back(r + 1, x);
    }
    // Both tables span two picture widths like s_, so a patch crossing the right edge is counted
    // with one lookup.
    rare_.build(kRows, 2 * w_, [&](int r, int c) { return rare[src(r, c)]; });
    dark_.build(kRows, 2 * w_, [&](int r, int c) { return mask[size_t(r) * size_t(w_) + size_t(c % w_)] != 0; });
}

// A xorshift step. It maps a non-zero state to a non-zero state, while 0 would repeat for ever,
// hence the low bit that run() sets in the seed.
uint64_t Synthesis::next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 7;
    x_ ^= x_ << 17;
    return x_;
}

// Places one patch whose upper step_ rows are new and whose lower overlap_ rows lie over what is
// already there from y0 down. It samples the finished surroundings, scores the candidates, draws
// one of the near-best and writes it up to the seams. It relies on the strip below, on block k - 1
// and, for the last block, on block 0 being done.
void Synthesis::block(int k, int y0, bool first) {
    const int xk = edges_[size_t(k)], K = int(edges_.size()) - 1;
    // Sixteen columns beyond the block's own edge give the next block something to overlap. A
    // gradient has a single block of the full width and needs none.
    const int a = edges_[size_t(k) + 1] - xk + (gradient_ ? 0 : 16);
    const bool closes = !gradient_ && k == K - 1;
    const int top = y0 - step_;
    std::vector<Sample> samples;
    for (int r = step_; r < patch_; ++r)
        for (int c = 0; c < a; c += 2) samples.push_back({cell(top + r, xk + c), r, c});
    if (k > 0)
        for (int r = 0; r < step_; r += 2)
            for (int c = 0; c < 16; c += 2) samples.push_back({cell(top + r, xk + c), r, c});
    if (closes)
        for (int r = 0; r < step_; r += 2)
            for (int c = a - 16; c < a; c += 2) samples.push_back({cell(top + r, xk + c), r, c});
    // The first strip samples the row just below it a second time, doubling its weight: no bottom
    // seam is cut there, so that join is a straight line.
    if (first)
        for (int c = 0; c < a; c += 2) samples.push_back({cell(y0, xk + c), step_, c});
    // A slack of a quarter per sample keeps a margin above the best cost even when that cost is 0.
    const int64_t t = int64_t(samples.size()) / 4;
    const int band_end = j_ + band_;
    auto fits = [&](int y) { return y >= j_ && y + patch_ <= band_end; };

    std::vector<Choice> candidates;
    for (int y = j_; y + patch_ <= band_end; y += 2)
        for (int x = 0; x < w_; x += 4) candidates.push_back({x, y});
    const Choice p = previous_[size_t(k)];
    // The source rows directly above the patch used one strip below; they continue it exactly but
    // may lie off the grid of 2 rows and 4 columns. The next candidate does the same for the left
    // neighbour.
    if (!gradient_ && !p.none() && fits(p.y - step_)) candidates.push_back({wrap(p.x, w_), p.y - step_});
    if (k > 0 && !left_.none() && fits(left_.y))
        candidates.push_back({wrap(left_.x + xk - edges_[size_t(k) - 1], w_), left_.y});

    // True for a patch cut close to a neighbour's source without being its exact continuation,
    // which would show the same detail twice side by side.
    auto near = [&](const Choice& c, const Choice& n, int ex, int ey) {
        return !n.none() && !(c.x == wrap(ex, w_) && c.y == ey) && wrapped(c.x, n.x, w_) < 128 &&
               std::abs(c.y - n.y) < patch_;
    };
    auto excluded = [&](const Choice& c) {
        if (gradient_) return !p.none() && wrapped(p.x, c.x, w_) <= 7 && std::abs(p.y - c.y) <= 3;
        const bool allowed = p.none() || (c.x == wrap(p.x, w_) && c.y == p.y - step_) || wrapped(p.x, c.x, w_) > 127 ||
                             std::abs(p.y - c.y) >= patch_;
        if (!allowed) return true;
        if (k > 0 && near(c, left_, left_.x + xk - edges_[size_t(k) - 1], left_.y)) return true;
        // Block 0 is also the last block's right neighbour. At width 1280 the last of 12 blocks
        // starts at column 1173, so its exact continuation lies 107 columns left of block 0's
        // source.
        return closes && near(c, first_, first_.x + xk - w_, first_.y);
    };
    std::vector<int64_t> cost(candidates.size());
    std::vector<size_t> list;
    // The second pass runs when the first excluded every candidate, and then takes them all into
    // account. The grid holds at least one, so the list ends up non-empty.
    for (int pass = 0; pass < 2 && list.empty(); ++pass) {
        int64_t best = kStartBest;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const Choice& c = candidates[i];
            if (pass == 0 && excluded(c)) {
                cost[i] = kExcluded;
                continue;
            }
            int64_t sum = 0;
            if (!gradient_)
                sum = 512 * (8 * dark_.count(c.y, c.x, c.y + patch_, c.x + a) + rare_.count(c.y, c.x, c.y + patch_, c.x + a));
            const int64_t limit = best + std::max(best / 20, t);
            for (const Sample& s : samples) {
                // Stopping early leaves a partial sum in cost. That is enough: best can only fall,
                // so a sum above this limit is also above the final threshold and is not listed.
                if (sum > limit) break;
                sum += dist(s.value, src(c.y + s.row, c.x + s.column));
            }
            cost[i] = sum;
            best = std::min(best, sum);
        }
        const int64_t threshold = best + std::max(best / 20, t);
        for (size_t i = 0; i < candidates.size(); ++i)
            if (cost[i] <= threshold) list.push_back(i);
    }
    // One draw per block, so the number and order of blocks decide the picture as much as the seed
    // does. Another call to next() would change all that follows.
    const Choice chosen = candidates[list[size_t(next() % list.size())]];
    previous_[size_t(k)] = chosen;
    left_ = chosen;
    if (k == 0) first_ = chosen;

    // These defaults cut nothing at the sides, and at the bottom they keep the patch out of the
    // overlap rows, so the first strip leaves the captured rows as they are.
    std::vector<int> bottom(size_t(a), 0), side(size_t(patch_), 0), far(size_t(patch_), 15);
    if (!first) {
        std::vector<int64_t> m(size_t(a) * size_t(overlap_));
        for (int c = 0; c < a; ++c)
            for (int r = 0; r < overlap_; ++r)
                m[size_t(c) * size_t(overlap_) + size_t(r)] =
                    dist(src(chosen.y + step_ + r, chosen.x + c), cell(y0 + r, xk + c));
        // The seam runs across the block, one overlap row per column. For a gradient it is closed,
        // because the block's two ends meet around the panorama.
        bottom = min_seam(m, a, overlap_, gradient_);
    }
    auto side_seam = [&](int from) {
        std::vector<int64_t> m(size_t(patch_) * 16);
        for (int r = 0; r < patch_; ++r)
            for (int c = 0; c < 16; ++c)
                m[size_t(r) * 16 + size_t(c)] = dist(cell(top + r, xk + from + c), src(chosen.y + r, chosen.x + from + c));
        return min_seam(m, patch_, 16, false);
    };
    if (k > 0) side = side_seam(0);
    if (closes) far = side_seam(a - 16);
    // The patch is written last, since the seams compare it with what the canvas held before. It
    // replaces what lies above the bottom seam, from the left seam on and up to the right seam.
    for (int r = 0; r < patch_; ++r)
        for (int c = 0; c < a; ++c)
            if ((r < step_ || r - step_ < bottom[size_t(c)]) && (c > 15 || c >= side[size_t(r)]) &&
                (c < a - 16 || c - (a - 16) <= far[size_t(r)]))
                cell(top + r, xk + c) = src(chosen.y + r, chosen.x + c);
}

void Synthesis::strip(int y0, bool first) {
    // Neighbours belong to one strip, so they are forgotten here, while previous_ carries over to
    // the strip above. Blocks must go left to right, as each reads the choice before it.
    left_ = first_ = Choice{};
    for (int k = 0; k + 1 < int(edges_.size()); ++k) block(k, y0, first);
}

SkyResult Synthesis::run() {
    SkyResult out;
    out.identity = job_.identity;
    if (!usable(job_) || job_.rows_above <= 0) return out;
    const SkyBand band = band_of(job_, palette_);
    j_ = band.row, band_ = band.height, patch_ = band.patch, overlap_ = band.overlap, step_ = band.step;
    correct_rows();
    penalties();
    gradient_ = gradient_of(job_, band, palette_);
    const int blocks = gradient_ ? 1 : (w_ + 111) / 112;
    // Spreads the rounding over the blocks and makes the last edge exactly w_.
    for (int k = 0; k <= blocks; ++k) edges_.push_back(int(int64_t(k) * w_ / blocks));
    // The j_ picture rows above the band are grown anew too, so the result ends just above picture
    // row j_.
    height_ = job_.rows_above + j_;
    // Rounded up to whole strips: 132 rows with a step of 10 become 140, and the 8 surplus rows at
    // the top are dropped from the result.
    padded_ = (height_ + step_ - 1) / step_ * step_;
    canvas_.assign(size_t(padded_ + overlap_) * size_t(w_), 0);
    // The band's uncorrected first rows go below the canvas, to give the first strip something to
    // match and join.
    for (int r = 0; r < overlap_; ++r)
        for (int x = 0; x < w_; ++x) cell(padded_ + r, x) = pixel(j_ + r, x);
    x_ = job_.identity | 1;
    previous_.assign(size_t(blocks), Choice{});
    for (int y0 = padded_; y0 > 0; y0 -= step_) strip(y0, y0 == padded_);
    out.width = w_, out.height = height_, out.band_row = j_;
    out.pixels.assign(canvas_.begin() + ptrdiff_t(size_t(padded_ - height_) * size_t(w_)),
                      canvas_.begin() + ptrdiff_t(size_t(padded_) * size_t(w_)));
    return out;
}

}  // namespace

SkyBand sky_band(const SkyJob& job) {
    if (!usable(job)) return {0, 0, 0, 0, 0};
    return band_of(job, Palette(job.palette));
}

bool gradient_band(const SkyJob& job, const SkyBand& band) {
    // The bound on the band's end keeps the reads within the 60 rows a usable job is sure to have.
    // The all-zero band compares no pixels and gives false.
    return usable(job) && band.row + band.height <= kRows && gradient_of(job, band, Palette(job.palette));
}

SkyResult synthesize(const SkyJob& job) { return Synthesis(job).run(); }

// Dynamic programming over rows: each cell keeps the cheapest sum reaching it and the column it
// came from, and the path is traced back from the best end. Costs {1, 9} then {9, 1} give sums {1,
// 9} then {10, 2}, so the open path is 0, 1. Empty sizes or too few costs give a path of zeros.
std::vector<int> min_seam(const std::vector<int64_t>& costs, int rows, int columns, bool closed) {
    std::vector<int> path(size_t(std::max(rows, 0)), 0);
    if (rows <= 0 || columns <= 0 || costs.size() < size_t(rows) * size_t(columns)) return path;
    std::vector<int64_t> acc(size_t(rows) * size_t(columns));
    std::vector<int> from(acc.size(), 0);
    auto at = [&](int i, int c) { return size_t(i) * size_t(columns) + size_t(c); };
    // One pass from a first row; the end column among those allowed, or -1.
    auto solve = [&](int start, int64_t* total) {
        // With a fixed start, the other columns begin at the cap, which makes them lose to any
        // path from the start column with a lower sum.
        for (int c = 0; c < columns; ++c) acc[at(0, c)] = start < 0 || c == start ? std::min(costs[at(0, c)], kSeamCap) : kSeamCap;
        for (int i = 1; i < rows; ++i)
            for (int c = 0; c < columns; ++c) {
                int pick = std::max(0, c - 1);
                for (int l = pick + 1; l <= std::min(c + 1, columns - 1); ++l)
                    if (acc[at(i - 1, l)] < acc[at(i - 1, pick)]) pick = l;
                from[at(i, c)] = pick;
                acc[at(i, c)] = std::min(acc[at(i - 1, pick)] + costs[at(i, c)], kSeamCap);
            }
        int end = -1;
        for (int c = 0; c < columns; ++c) {
            if (start >= 0 && std::abs(c - start) > 1) continue;
            if (end < 0 || acc[at(rows - 1, c)] < acc[at(rows - 1, end)]) end = c;
        }
        *total = acc[at(rows - 1, end)];
        return end;
    };
    auto trace = [&](int end) {
        for (int i = rows - 1; i >= 0; --i) {
            path[size_t(i)] = end;
            if (i > 0) end = from[at(i, end)];
        }
    };
    if (!closed) {
        int64_t total = 0;
        trace(solve(-1, &total));
        return path;
    }
    int64_t best = 0;
    int best_start = -1;
    for (int s = 0; s < columns; ++s) {
        int64_t total = 0;
        solve(s, &total);
        if (best_start < 0 || total < best) best = total, best_start = s;
    }
    // The chosen start is solved again because each solve overwrites the steps in from, which now
    // belong to the last column tried.
    int64_t total = 0;
    trace(solve(best_start, &total));
    return path;
}

}  // namespace vantorque::sky
