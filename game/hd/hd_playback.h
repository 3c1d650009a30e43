// The installed HD pack held open for the run: its playback lock (shared, so the launcher
// neither installs nor removes a pack meanwhile), its manifest, the decoder plug-in and the
// movie player, with the intro slot and the movie frame shown now.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "game/hd/hd_movies.h"
#include "game/hd/movie_player.h"
#include "launcher/shared/hd_decoder_loader.h"
#include "launcher/shared/hd_files.h"

namespace vantorque::movies {

// Unloads the plug-in when dropped.
struct DecoderHolder {
    HdDecoderModule module;
    DecoderHolder() = default;
    DecoderHolder(const DecoderHolder&) = delete;
    DecoderHolder& operator=(const DecoderHolder&) = delete;
    ~DecoderHolder() { unload_hd_decoder(module); }
};

class HdPlayback {
public:
    // Refusals throw std::runtime_error with the player's message.
    HdPlayback(const std::filesystem::path& store, const std::filesystem::path& program_folder);
    // Members go in reverse order: the frame, the player, the plug-in, the pack, the lock last.
    ~HdPlayback() = default;

    void show_intro(int slot, uint8_t fade, const std::string& language);
    void stop_intro();
    void stop_movie();
    void movie_step(uint32_t movie, uint32_t game_frame, const std::string& language);
    bool current_frame(MovieFrameOut* out);

    const Manifest& manifest() const { return manifest_; }
    bool playing() const { return playing_; }
    bool has_player() const { return player_ != nullptr; }
    MoviePlayer* player() { return player_.get(); }
    int intro_slot() const { return intro_slot_; }

private:
    HdFileLock lock_;
    std::filesystem::path pack_folder_;
    Manifest manifest_;
    DecoderHolder decoder_;
    std::unique_ptr<MoviePlayer> player_;
    SharedFrame current_;
    bool playing_ = false;
    int intro_slot_ = -1;
    std::string intro_language_;
    std::filesystem::path intro_path_;
    const Asset* intro_asset_ = nullptr;
};

// The run's instance, or null.
HdPlayback* hd_playback();
void close_hd_movies();

}  // namespace vantorque::movies
