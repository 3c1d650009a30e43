// Netplay mod plans: every machine of a match must run the same content. Without shared
// mods everything is cleared (features that only touch this player's own view may stay);
// with them the host publishes its plan's fingerprint and a guest imposes the host's
// offer on its selection and must arrive at the same fingerprint.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "core/cpu/cpu_state.h"
#include "mods/mod_plan.h"
#include "mods/packages/mod_package_manager.h"

struct NetplaySessionInfo;
struct NetplayOfferedMod;

namespace MorvelantV4 {

// The session record a transport fills; null (the default) reads as no offer.
void mod_netplay_set_session(const NetplaySessionInfo* session);
const NetplaySessionInfo* mod_netplay_session();
// Mods in the host's offer, 0 without one.
int mod_netplay_offered_mods();

bool mod_netplay_vanilla_plan(const std::filesystem::path& disc, std::string* error);
bool mod_netplay_host_plan(const std::filesystem::path& disc, std::string* error);
bool mod_netplay_guest_plan(const std::filesystem::path& disc, std::string* error);
bool mod_netplay_clear(std::string* error);
void mod_netplay_session_end();
// A new boot: title netplay off, no saved catalog, no content text.
void mod_netplay_boot_reset();
std::string& mod_netplay_content_text();
std::string mod_netplay_content_fingerprint(const std::filesystem::path& disc, std::string* error);
bool mod_netplay_plan_matches_host(std::string* error);
bool mod_plan_resources_verified(const ModResolution& plan, std::string* error);
bool mod_feature_is_host_only(const std::string& package, const std::string& feature);
// package/feature keys of the features whose every plugin only shapes this player's view.
std::vector<std::string> mod_own_view_candidates(const ModResolution& plan);
void mod_remember_disc(const std::filesystem::path& disc);
// Imposes the host's offer on the manager's selection.
bool mod_netplay_impose_offer(std::string* error);
// The options an offered mod's item for `feature` sets ("id~value" joined by '+'), set on `m`.
bool mod_netplay_apply_offered_options(ModPackageManager& m, const NetplayOfferedMod& mod, const std::string& feature,
                                       std::string* error);
// The catalog a session end puts back, kept unless one is held already.
void mod_netplay_keep_catalog(const ModPackageManager& manager);

}  // namespace MorvelantV4

extern "C" {
// Runs the host-output entry hooks at pc on a copy of the guest context whose memory
// reads only peek and whose writes go nowhere.
void mod_own_view_pass(cpu_state* ctx, uint32_t pc);
// The entry check's last step: nothing registers game filters, so it answers 0.
int32_t mod_game_filter_check(cpu_state* ctx, uint32_t pc);
uint32_t mod_peek32(uint32_t address);
uint32_t mod_peek16(uint32_t address);
uint32_t mod_peek8(uint32_t address);
}
