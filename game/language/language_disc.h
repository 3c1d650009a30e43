// Which language disc this run uses, which language the launcher expects of it, and the
// verified merged disc the guest reads in place of the USA disc. Nothing here runs on a
// thread of its own: static initialisation, start-up and the guest's disc reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/disc/cd_image.h"
#include "game/language/disc/merged_disc.h"
#include "game/language/disc/wad_in.h"
#include "game/language/iso_image.h"

namespace vantorque::language {

enum class VerifyState : uint8_t { none = 0, verified = 1, refused = 2 };

// What the module asks of the runtime; tests put in their own.
struct DiscServices {
    void (*install_hooks)();
    cd_image* (*open_secondary)(const char* path);
    cd_image* (*current)();
    void (*savestate_identity)(uint32_t* bios_word, uint32_t* entry_word);
    const char* (*slot_dir)();
    void (*savestate_configure)(const char* root, uint32_t bios_word, uint32_t entry_word, const char* bios_tag,
                                uint32_t open_bios_word);
};
const DiscServices& runtime_disc_services();

class LanguageDisc {
public:
    explicit LanguageDisc(const DiscServices& services) : services_(services) {}

    // VANTORQUE_LAUNCH_LANGUAGE (emptied after), else PSX_VANTORQUE_LANGUAGE_DISC.
    void read_launch_language();
    void choose_disc(const std::string& path);
    bool verify_disc(cd_image* main);
    int read_sector(cd_image* image, uint32_t sector, uint8_t* buffer);
    uint32_t leadout(cd_image* image);
    void closed(cd_image* image);
    int start_with_verified_disc();
    int disc_identity_matches(const uint8_t* bytes, size_t length);

    std::string current_language() const;
    int briefing_wait(uint32_t mission) const;
    int movie_sound_frame(uint32_t movie) const;
    bool tall_hints_on() const;
    bool string_pack_bytes(const uint8_t** start, size_t* length) const;

    const std::string& disc_path() const { return disc_path_; }
    const std::string& expected_language() const { return expected_language_; }
    VerifyState verify_state() const { return verify_state_; }

private:
    void take_path(const std::string& path);
    void use_language_save_folder();
    bool active() const { return verify_state_ == VerifyState::verified; }

    const DiscServices& services_;
    bool english_only_ = false;
    std::string disc_path_;
    std::string expected_language_;
    VerifyState verify_state_ = VerifyState::none;
    cd_image* verified_image_ = nullptr;
    std::unique_ptr<IsoImage> language_image_;
    std::unique_ptr<IsoImage> main_image_;
    cd_image* us_image_ = nullptr;
    IdentityBlock us_identity_{};
    bool save_folder_done_ = false;
    MergedDisc merged_;
};

// The program's one module, over the runtime's services.
LanguageDisc& language_disc();

void read_launch_language();
bool verify_disc(cd_image* main);
int read_sector_hook(cd_image* image, uint32_t sector, uint8_t* buffer);
uint32_t leadout_hook(cd_image* image);
void close_hook(cd_image* image);
int start_with_verified_disc();
int disc_identity_matches(const uint8_t* bytes, size_t length);
int briefing_wait(uint32_t mission);
int movie_sound_frame(uint32_t movie);
bool tall_hints_on();
bool string_pack_bytes(const uint8_t** start, size_t* length);

}  // namespace vantorque::language
