/*
 * Takes a netplay request through a row of gates, each of which prints its refusal and gives exit
 * status 1. The disc is inspected with the game's own requirements, then its fingerprint, its
 * online verdict and the bind address are tested, and only after that is a session begun. A run
 * without the request, or one whose session begins with status 0, goes on with -1.
 */
#include "host/netplay/netplay_startup.h"

#include <algorithm>
#include <cstdio>

#include "devices/boot/preboot_survey.h"
#include "host/netplay/netplay_session.h"
#include "host/startup/startup_state.h"

namespace {

netplay_disc_requirements requirements_of(const game_config* g) {
    netplay_disc_requirements q;
    if (!g) return q;
    q.require_full_cue = g->require_cue ? 1 : 0;
    q.track_count = g->required_tracks;
    q.check_leadout = g->has_required_leadout_lba ? 1 : 0;
    q.leadout = uint32_t(g->required_leadout_lba);
    return q;
}

// The fingerprints the game description allows online; a disc is verified when its own is among them.
bool fingerprint_allowed(const game_config* g, const std::string& fp) {
    // An empty fingerprint is turned away first, since it would equal an empty required_disc_fp
    // and pass as verified.
    if (!g || fp.empty()) return false;
    const std::vector<std::string>& list = g->netplay_required_disc_fps;
    return fp == g->required_disc_fp || std::find(list.begin(), list.end(), fp) != list.end();
}

}  // namespace

int netplay_startup_request(const startup_state& s) {
    if (!s.opt.netplay) return -1;
    const netplay_disc_requirements q = requirements_of(s.game.get());
    const disc_inspection d = s.disc.empty() ? disc_inspection{} : inspect_disc_image(s.disc.string(), "", &q);
    if (!fingerprint_allowed(s.game.get(), d.toc_fingerprint)) {
        std::fputs("morvelant: netplay refused — no verified disc TOC fingerprint (mount the supported .cue dump)\n",
                   stderr);
        return 1;
    }
    // An allowed fingerprint is not enough; the verdict of the inspection, which was given the
    // requirements in q, must agree.
    if (!d.netplay_ok) {
        const std::string why = d.netplay_message.empty() ? "TOC fingerprint missing or policy failed" : d.netplay_message;
        std::fprintf(stderr, "morvelant: netplay refused — disc mount not valid for online (%s)\n", why.c_str());
        return 1;
    }
    const NetplayConfig& c = s.opt.net;
    if (c.bind.empty()) {
        std::fprintf(stderr, "morvelant: netplay refused — empty bind (bind='%s' peer='%s' session=%u)\n",
                     c.bind.c_str(), c.peer.c_str(), c.session_id);
        return 1;
    }
    const int status = netplay_session_begin(c);
    if (status == 0) return -1;
    netplay_start_failed_report(status, c);
    return 1;
}
