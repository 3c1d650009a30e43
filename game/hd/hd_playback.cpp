/*
 * Holds the run's one HdPlayback and steers it between an intro picture and a movie, which never
 * show together: starting either stops the other. Each step picks an asset through the frame map,
 * then passes it to the intro picture or to the movie player. The host later collects the result
 * through current_frame. Without an open instance, the free functions report nothing to show.
 */
#include "game/hd/hd_playback.h"

#include <cstdio>
#include <stdexcept>

#include "game/hd/intro_picture.h"
#include "launcher/shared/hd/hd_store.h"

namespace vantorque::movies {
namespace {

std::unique_ptr<HdPlayback>& instance() {
    static std::unique_ptr<HdPlayback> p;
    return p;
}

std::string or_english(const std::string& language) { return language.empty() ? "English" : language; }

}  // namespace

HdPlayback::HdPlayback(const std::filesystem::path& store, const std::filesystem::path& program_folder) {
    lock_ = lock_hd_file(store / kHdPlaybackLock, HdLockMode::shared);
    try {
        decoder_.module = load_hd_decoder(program_folder);
    } catch (const std::exception&) {
        decoder_.module = {};  // no plug-in is no error by itself
    }
    // Checked before the pack is read, so that the manifest and files used later are covered by
    // the lock.
    if (!lock_.locked) throw std::runtime_error("HD movies are being removed");
    std::optional<InstalledHdPack> pack = read_installed_hd_pack(store);
    if (!pack) throw std::runtime_error("HD movie pack is not installed");
    pack_folder_ = std::move(pack->folder);
    manifest_ = std::move(pack->manifest);
    if (decoder_.module.table) {
        player_ = std::make_unique<MoviePlayer>(decoder_.module.table, pack_folder_);
        return;
    }
    // A pack of intro pictures alone works without the decoder; a single movie in it makes the
    // opening fail.
    for (const Asset& a : manifest_.assets)
        if (a.kind == hd_movie) throw std::runtime_error("HD movie decoder is unavailable");
}

void HdPlayback::stop_intro() {
    if (intro_slot_ < 0) return;
    clear_intro_picture();
    intro_slot_ = -1;
    intro_asset_ = nullptr;
}

void HdPlayback::stop_movie() {
    if (!playing_) return;
    // player_ cannot be null here: playing_ is set only after movie_step has checked it.
    player_->stop();
    current_.reset();
    playing_ = false;
}

void HdPlayback::show_intro(int slot, uint8_t fade, const std::string& running_language) {
    stop_movie();
    const std::string language = or_english(running_language);
    // The same slot and language only pass on the new fade. A slot without an asset is remembered
    // too, so it is not looked up again each time.
    if (slot == intro_slot_ && language == intro_language_) {
        if (intro_asset_) select_intro_picture(slot, fade, intro_path_, *intro_asset_);
        return;
    }
    // The picture compares slots alone, so without this a language change within one slot would
    // keep the old picture.
    clear_intro_picture();
    intro_slot_ = slot;
    intro_language_ = language;
    // The file's size and digest are checked on the bytes the picture is decoded from.
    intro_asset_ = choose_intro_asset(manifest_, slot, language);
    if (!intro_asset_) return;
    intro_path_ = pack_folder_ / hd_asset_file_name(*intro_asset_);
    select_intro_picture(slot, fade, intro_path_, *intro_asset_);
}

void HdPlayback::movie_step(uint32_t movie, uint32_t game_frame, const std::string& language) {
    stop_intro();  // an intro never shows during a movie
    if (!player_) return;
    const MovieChoice c = choose_movie_asset(manifest_, movie, or_english(language), game_frame);
    if (c.found) {
        player_->request(*c.asset, c.asset_frame);
        playing_ = true;
        return;
    }
    // A frame with no HD match ends the request, and the game's own picture shows again.
    stop_movie();
}

bool HdPlayback::current_frame(MovieFrameOut* out) {
    *out = {};
    if (!playing_) return false;
    // Holding this reference keeps the pixels alive after the player drops the frame from its
    // queue, until the next call or stop_movie.
    current_ = player_->take_frame();
    if (!current_) return false;
    *out = {current_->pixels.data(), current_->width, current_->height, current_->top, current_->picture_height};
    return true;
}

HdPlayback* hd_playback() { return instance().get(); }

void open_hd_movies(const std::filesystem::path& store, const std::filesystem::path& program_folder) {
    // A second opening is ignored while one is held. A failed one leaves the instance null, so a
    // later call can try again.
    if (instance() || !is_plain_folder(store)) return;
    try {
        instance() = std::make_unique<HdPlayback>(store, program_folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantorque: HD movies: %s\n", e.what());
    }
}

void close_hd_movies() {
    if (!instance()) return;
    // The intro picture lives outside the instance, so dropping the instance alone would leave it
    // on show.
    instance()->stop_intro();
    instance()->stop_movie();
    instance().reset();
}

bool hd_movies_active() { return instance() != nullptr; }

bool current_movie_frame(MovieFrameOut* out) {
    if (!instance()) {
        *out = {};
        return false;
    }
    return instance()->current_frame(out);
}

}  // namespace vantorque::movies
