// The comparison of a language disc with the player's USA disc: either the description of
// the merged disc the game boots (the USA files and executable with the other disc's texts,
// menu fonts, hints, language data and movies) or a refusal saying why. Neither disc is
// changed.
#pragma once
#include <string>
#include <vector>

#include "game/language/disc/iso_root.h"
#include "game/language/disc/language_editions.h"
#include "game/language/disc/merged_disc.h"

namespace vantorque {

// The first edition, in table order, whose boot file the other disc's root lists.
const LanguageEdition* find_edition(const std::vector<LanguageEdition>& editions, const RootDirectory& other);

// True: `disc` describes the merged disc. False: `reason` holds the refusal and `disc` is
// not to be used.
bool merge_discs(MergedDisc& disc, DiscImage& usa, DiscImage& other, std::string& reason);

}  // namespace vantorque
