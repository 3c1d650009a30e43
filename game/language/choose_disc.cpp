// The start-up glue's entry, in a file of its own so that a test of the glue may stand in
// for it alone.
#include "game/language/language_disc.h"
#include "game/neighbours/neighbours.h"

namespace vantorque::language {

void choose_disc(const std::string& path) { language_disc().choose_disc(path); }

}  // namespace vantorque::language
