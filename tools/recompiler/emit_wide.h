// The widescreen site lists of a game.toml and the calls generated game code makes at
// those sites: the same site hooks the interpreter consults, with the same outcome.
#pragma once
#include <cstdint>
#include <set>
#include <string>

namespace recomp {

// Physical addresses of every site the widescreen tables of the game.toml at `path`
// name ([widescreen.cull] lists and tables, [[widescreen.signed_x_bound]],
// [widescreen.backdrop] x_sites, [netplay] local_viewport_width_sites). False with
// the reason in *error when the file cannot be read.
bool read_wide_sites(const std::string& path, std::set<uint32_t>* sites, std::string* error);

// The statements of the non-control instruction w at pc around its plain form `plain`
// when pc is a site; `plain` itself otherwise.
std::string wide_insn(const std::set<uint32_t>* sites, uint32_t pc, uint32_t w, const std::string& plain);
// At a conditional branch site, the statement that replaces the decision `c` (computed
// from the registers before the branch); "" elsewhere.
std::string wide_branch(const std::set<uint32_t>* sites, uint32_t pc, uint32_t w);

}  // namespace recomp
