/*
 * Parses TOML held in a string, reporting it as game.toml.
 */
#include "section_fixture.h"

#include <sstream>

namespace section_test {

toml::value parse_toml(const std::string& text) {
    std::istringstream in(text);
    return toml::parse(in, "game.toml");
}

}  // namespace section_test
