/* Lays a disc's track files, their tracks and the cue's generated gaps out as one run of
 * LBAs. */
#include "devices/disc/cd_image.h"
#include "devices/disc/cue_sheet.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

/* The sector size that the cue tracks of file i declare: 0 for none, -1 when they differ. */
int32_t declared_size_of_file(const std::vector<cue_track>& tracks, size_t file) {
    int32_t size = 0;
    for (const cue_track& t : tracks) {
        // Tracks without a sector size have no say: sizes 2352 and 0 give 2352, while 2352 and
        // 2048 give -1.
        if (t.file_index != file || t.sector_size == 0) continue;
        if (size == 0) size = t.sector_size;
        else if (size != t.sector_size) return -1;
    }
    return size;
}

uint8_t user_offset_of(const cue_track& t) {
    return t.mode1 ? CD_MODE1_USER_OFFSET : CD_MODE2_USER_OFFSET;
}

/* Opens a track file and measures it; false when it cannot serve as one. */
bool open_track_file(const fs::path& path, int32_t declared, cd_image_track_file* out) {
    std::error_code ec;
    // Checked first because on some platforms a directory opens as a stream without an error. The
    // error_code form keeps a bad path from throwing.
    if (fs::is_directory(path, ec)) return false;
    auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*stream) return false;
    stream->seekg(0, std::ios::end);
    const std::streamoff end = stream->tellg();
    // tellg gives -1 on failure, so this refuses both an unmeasurable file and an empty one.
    if (end <= 0) return false;
    const uint64_t size = static_cast<uint64_t>(end);
    bool raw = false;
    if (!detect_raw_sectors(*stream, size, declared, &raw)) return false;
    // The division drops a partial sector at the end.
    const uint64_t sectors = size / (raw ? CD_RAW_SECTOR_BYTES : CD_USER_SECTOR_BYTES);
    if (sectors > INT32_MAX) return false;
    out->path = path.string();
    out->stream = std::move(stream);
    out->sector_count = static_cast<int32_t>(sectors);
    out->raw = raw;
    return true;
}

// Walks the files in order with one running LBA. Within a file, sectors are placed lazily: a
// track's sectors are added when the next track's start is known, or at the file's end, with the
// user offset of the track that owns them.
class LayoutBuilder {
public:
    explicit LayoutBuilder(cd_image* image) : image_(image) {}

    bool lay_out(const std::vector<cue_track>& tracks) {
        for (size_t i = 0; i < image_->track_files.size(); ++i) {
            cd_image_track_file& tf = image_->track_files[i];
            const int64_t h = tf.sector_count;
            tf.first_lba = static_cast<int32_t>(lba_);
            // p is the number of this file's sectors already placed; it never goes down.
            int64_t p = 0;
            std::vector<const cue_track*> mine;
            for (const cue_track& t : tracks)
                if (t.file_index == i) mine.push_back(&t);

            for (size_t k = 0; k < mine.size(); ++k) {
                const cue_track& t = *mine[k];
                const int64_t start = t.has_index00 ? t.index00 : t.index01;
                // The start is held between p and the file's end, so a cue index that runs
                // backwards or past the file cannot place a sector twice or one that does not
                // exist.
                int64_t u = std::min(h, std::max(start, p));
                // Sectors before this track's start end the previous track.
                if (p < u) add_file(u - p, i, p, image_->tracks.empty() ? user_offset_of(t) : owner_offset_);
                // Taken after the previous track's sectors but before the generated pregap, which
                // therefore belongs to this track.
                const int64_t first = lba_;
                if (t.pregap > 0) add_gap(t.pregap);
                // Sectors between the track's start and its index 01 are not placed yet, so their
                // number is added. With index00 1000, index01 1150 and lba_ at 5000, index 01
                // falls on LBA 5150.
                const int64_t index01 = u < t.index01 ? lba_ + (t.index01 - u) : lba_;
                if (index01 > INT32_MAX) return false;
                image_->tracks.push_back(cd_image_track{t.number, t.audio, static_cast<int32_t>(index01),
                                                        static_cast<int32_t>(first)});
                // Changed only now, since the sectors added above still belonged to the previous
                // track.
                owner_offset_ = user_offset_of(t);
                // The postgap follows the track's own sectors, so these must be placed now instead
                // of by the next track. For a track from 0 with a postgap of 150 and the next
                // start at 500, sectors 0 to 499 come first, the gap takes LBA 500 to 649, and the
                // next track begins at 650.
                if (t.postgap > 0) {
                    const int64_t next = k + 1 < mine.size()
                                             ? (mine[k + 1]->has_index00 ? mine[k + 1]->index00 : mine[k + 1]->index01)
                                             : h;
                    const int64_t w = std::min(h, std::max(u, next));
                    if (u < w) add_file(w - u, i, u, owner_offset_);
                    add_gap(t.postgap);
                    u = w;
                }
                p = u;
            }
            // Places the last track's sectors, or the whole file when no cue track refers to it,
            // as with an image opened without a cue.
            if (p < h) add_file(h - p, i, p, owner_offset_);
            if (overflow_) return false;
        }
        if (overflow_) return false;
        image_->sector_count = static_cast<uint32_t>(lba_);
        // An image without a cue gets a single data track 1 at LBA 0.
        if (image_->tracks.empty()) image_->tracks.push_back(cd_image_track{1, 0, 0, 0});
        return true;
    }

private:
    void add_extent(int64_t count, int32_t file, int64_t offset, uint8_t user_offset) {
        // An extent that does not fit is dropped and lba_ stays put, so lba_ never exceeds
        // INT32_MAX and its casts hold. lay_out reports the failure once the current file is done.
        if (lba_ + count > INT32_MAX) {
            overflow_ = true;
            return;
        }
        image_->extents.push_back(cd_image_extent{static_cast<int32_t>(lba_), static_cast<uint32_t>(count), file,
                                                  static_cast<int32_t>(offset), user_offset});
        lba_ += count;
    }
    void add_file(int64_t count, size_t file, int64_t offset, uint8_t user_offset) {
        add_extent(count, static_cast<int32_t>(file), offset, user_offset);
    }
    // File index -1 marks sectors that no track file backs.
    void add_gap(int64_t count) { add_extent(count, -1, 0, CD_MODE2_USER_OFFSET); }

    cd_image* image_;
    int64_t lba_ = 0;
    uint8_t owner_offset_ = CD_MODE2_USER_OFFSET;
    bool overflow_ = false;
};

}  // namespace

bool cd_image_build_layout(cd_image* image, const std::string& path) {
    std::vector<fs::path> files;
    std::vector<cue_track> tracks;
    if (path_has_extension(path, ".cue")) {
        cue_sheet sheet = parse_cue_sheet(path);
        if (!sheet.read || sheet.files.empty() || cue_has_non_binary_file(sheet)) return false;
        for (const cue_file& f : sheet.files) files.push_back(f.path);
        tracks = std::move(sheet.tracks);
    } else {
        files.push_back(path);
    }

    // track_files must keep the order of the cue's files, because cue tracks refer to them by
    // index.
    for (size_t i = 0; i < files.size(); ++i) {
        cd_image_track_file tf;
        if (!open_track_file(files[i], declared_size_of_file(tracks, i), &tf)) return false;
        image->track_files.push_back(std::move(tf));
    }
    if (!LayoutBuilder(image).lay_out(tracks)) return false;
    // This is the first track file, not the cue sheet, when a cue was opened.
    image->path = image->track_files.front().path;
    return true;
}

bool disc_image_probe_raw(const char* path, bool* raw) {
    if (!path || !raw) return false;
    // Exceptions from path handling or cue parsing end here as a message and false.
    try {
        fs::path file = path;
        int32_t declared = 0;
        if (path_has_extension(file, ".cue")) {
            const cue_sheet sheet = parse_cue_sheet(file);
            if (!sheet.read || sheet.files.empty()) return false;
            // Only the cue's first file is probed, hence the declared size of file 0 below.
            file = sheet.files.front().path;
            declared = declared_size_of_file(sheet.tracks, 0);
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        in.seekg(0, std::ios::end);
        const std::streamoff end = in.tellg();
        if (end <= 0) return false;
        return detect_raw_sectors(in, static_cast<uint64_t>(end), declared, raw);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvelant: cannot probe disc image \"%s\": %s\n", path, e.what());
        return false;
    }
}
