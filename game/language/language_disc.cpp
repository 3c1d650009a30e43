/*
 * Decides which language disc a run uses, merges it with the USA disc and answers the rest of the
 * program from the merged result. A path comes from the launcher, the environment or choose_disc,
 * and the first one taken installs the disc hooks. Sector reads then go through verify_disc, whose
 * verdict also gates leadout and the getters near the end. Until a disc is verified those getters
 * return neutral values. The free functions forward to one shared LanguageDisc.
 */
#include "game/language/language_disc.h"

#include <cstdio>
#include <cstdlib>

#include "devices/disc/disc_api.h"
#include "game/language/disc/merge_discs.h"
#include "game/neighbours/neighbours.h"
#include "state/savestate.h"

namespace vantorque::language {
namespace {

constexpr const char* kLaunchLanguage = "VANTORQUE_LAUNCH_LANGUAGE";
constexpr const char* kLanguageDisc = "PSX_VANTORQUE_LANGUAGE_DISC";

void print_refusal(const std::string& path, const char* reason) {
    std::fprintf(stderr, "vantorque: the language disc %s was refused: %s\n", path.c_str(), reason);
}

int disc_read_hook(cd_image* image, uint32_t lba, uint8_t* buffer) { return read_sector_hook(image, lba, buffer); }

void install_runtime_hooks() {
    // Static because its address is handed to the runtime and must stay valid after this function
    // returns.
    static const cd_image_hooks hooks{disc_read_hook, leadout_hook, close_hook};
    disc_set_hooks(&hooks);
}

}  // namespace

const DiscServices& runtime_disc_services() {
    static const DiscServices services{install_runtime_hooks, disc_open_secondary, disc_current,
                                       savestate_identity,    savestate_slot_dir,  savestate_configure};
    return services;
}

LanguageDisc& language_disc() {
    static LanguageDisc disc(runtime_disc_services());
    return disc;
}

// The hooks go in only once there is a path, so a run without a language disc does not install
// them.
void LanguageDisc::take_path(const std::string& path) {
    disc_path_ = path;
    services_.install_hooks();
}

void LanguageDisc::read_launch_language() {
    if (const char* launch = std::getenv(kLaunchLanguage)) {
        // Copied before the setenv below, which may invalidate the pointer getenv returned.
        const std::string value = launch;
        if (value == "English") {
            english_only_ = true;
        } else {
            english_only_ = false;
            // The value French, a line feed and fr.cue splits at index 6 into the expected
            // language French and the path fr.cue. Without a line feed the whole value is the
            // language, and the path has to come from choose_disc.
            const size_t feed = value.find('\n');
            expected_language_ = value.substr(0, feed);
            if (feed != std::string::npos && feed + 1 < value.size() && disc_path_.empty())
                take_path(value.substr(feed + 1));
        }
        // The launcher's choice is this run's alone: children must not inherit it.
        setenv(kLaunchLanguage, "", 1);
        return;
    }
    const char* variable = std::getenv(kLanguageDisc);
    if (variable && *variable && disc_path_.empty()) take_path(variable);
}

void LanguageDisc::choose_disc(const std::string& path) {
    if (!english_only_ && !path.empty() && disc_path_.empty()) take_path(path);
}

bool LanguageDisc::verify_disc(cd_image* main) {
    // The read hook asks for every sector: the verdict is kept per image.
    if (main == verified_image_ && verify_state_ != VerifyState::none) {
        if (!active()) return false;
        use_language_save_folder();
        return true;
    }
    // Recorded as refused before the work starts, so that each early return below leaves a lasting
    // verdict: the merge is not repeated, nor the message printed, for every sector.
    verified_image_ = main;
    verify_state_ = VerifyState::refused;
    // The second image outlives closed(), so verifying a reopened main image reuses it.
    if (!language_image_)
        if (cd_image* other = services_.open_secondary(disc_path_.c_str()))
            language_image_ = std::make_unique<IsoImage>(other);
    main_image_ = std::make_unique<IsoImage>(main);
    if (!language_image_) {
        print_refusal(disc_path_, "the image could not be opened");
        return false;
    }
    std::string reason;
    if (!merge_discs(merged_, *main_image_, *language_image_, reason)) {
        print_refusal(disc_path_, reason.c_str());
        return false;
    }
    // Checked after the merge because the language is known from the merged disc, not from the
    // path.
    if (!expected_language_.empty() && expected_language_ != merged_.language) {
        std::fprintf(stderr, "vantorque: expected the %s disc, opened the %s disc instead\n",
                     expected_language_.c_str(), merged_.language.c_str());
        return false;
    }
    verify_state_ = VerifyState::verified;
    use_language_save_folder();
    return true;
}

// Until the slots are configured (a disc read during start-up) a later call tries again.
void LanguageDisc::use_language_save_folder() {
    if (save_folder_done_) return;
    uint32_t bios_word = 0, entry_word = 0;
    services_.savestate_identity(&bios_word, &entry_word);
    const char* dir = services_.slot_dir();
    if (entry_word == 0 || !dir || !*dir) return;
    // The language disc's states never mix with the plain USA disc's.
    const std::string folder = std::string(dir) + "/" + merged_.language;
    // The BIOS and entry words go back as they were read; the folder is what changes, for example
    // from states to states/French.
    services_.savestate_configure(folder.c_str(), bios_word, entry_word, nullptr, 0);
    save_folder_done_ = true;
}

// Returns 0 when the merged disc is not in use for this image, 1 for a sector read, and -1 when
// the merged disc is in use but the read failed.
int LanguageDisc::read_sector(cd_image* image, uint32_t sector, uint8_t* buffer) {
    if (!verify_disc(image)) return 0;
    return merged_.read_sector(sector, buffer) ? 1 : -1;
}

uint32_t LanguageDisc::leadout(cd_image* image) { return verify_disc(image) ? merged_.total_sectors : 0; }

void LanguageDisc::closed(cd_image* image) {
    if (image == us_image_) us_image_ = nullptr;
    if (image == verified_image_) {
        // A reopened image at the same address is verified again.
        verified_image_ = nullptr;
        verify_state_ = VerifyState::none;
    }
}

// Returns 0 only when the launcher named a language and its disc could not be verified. Without a
// named language a refused or absent disc still starts, and the USA disc's identity block is read
// so that disc_identity_matches can recognise it.
int LanguageDisc::start_with_verified_disc() {
    cd_image* p = services_.current();
    if (p && !disc_path_.empty() && verify_disc(p)) return 1;
    if (!expected_language_.empty()) {
        std::fprintf(stderr, "vantorque: could not start with the verified %s language image: %s\n",
                     expected_language_.c_str(), disc_path_.c_str());
        return 0;
    }
    us_image_ = nullptr;
    if (!p) return 1;
    IsoImage usa(p);
    if (read_identity_block(usa, us_identity_)) us_image_ = p;
    return 1;
}

// Each block is compared only while the image it belongs to is the current one; another image, or
// none, gives 0.
int LanguageDisc::disc_identity_matches(const uint8_t* bytes, size_t length) {
    cd_image* q = services_.current();
    if (!q) return 0;
    if (active() && q == verified_image_) return matches_identity(merged_.identity, bytes, length) ? 1 : 0;
    if (q == us_image_) return matches_identity(us_identity_, bytes, length) ? 1 : 0;
    return 0;
}

std::string LanguageDisc::current_language() const { return active() ? merged_.language : std::string(); }

// -1 makes the briefing hook leave the US wait alone, whereas a wait of 0 is a real value.
int LanguageDisc::briefing_wait(uint32_t mission) const {
    return active() && mission < merged_.briefing_waits.size() ? merged_.briefing_waits[mission] : -1;
}

int LanguageDisc::movie_sound_frame(uint32_t movie) const {
    return active() && movie < merged_.movie_values.size() ? merged_.movie_values[movie] : 0;
}

bool LanguageDisc::tall_hints_on() const { return active() && merged_.tall_hints; }

// The pointer leads into merged_, so it must not be kept across another merge. On false both
// outputs are untouched.
bool LanguageDisc::string_pack_bytes(const uint8_t** start, size_t* length) const {
    if (!active() || merged_.string_pack.empty()) return false;
    *start = merged_.string_pack.data();
    *length = merged_.string_pack.size();
    return true;
}

void read_launch_language() { language_disc().read_launch_language(); }
bool verify_disc(cd_image* main) { return language_disc().verify_disc(main); }
int read_sector_hook(cd_image* image, uint32_t sector, uint8_t* buffer) {
    return language_disc().read_sector(image, sector, buffer);
}
uint32_t leadout_hook(cd_image* image) { return language_disc().leadout(image); }
void close_hook(cd_image* image) { language_disc().closed(image); }
int start_with_verified_disc() { return language_disc().start_with_verified_disc(); }
int disc_identity_matches(const uint8_t* bytes, size_t length) {
    return language_disc().disc_identity_matches(bytes, length);
}
std::string current_language() { return language_disc().current_language(); }
int briefing_wait(uint32_t mission) { return language_disc().briefing_wait(mission); }
int movie_sound_frame(uint32_t movie) { return language_disc().movie_sound_frame(movie); }
bool tall_hints_on() { return language_disc().tall_hints_on(); }
bool string_pack_bytes(const uint8_t** start, size_t* length) {
    return language_disc().string_pack_bytes(start, length);
}

}  // namespace vantorque::language
