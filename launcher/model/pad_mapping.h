// The [mapping] section of input.ini: which game-controller sources press each of the
// first 16 pad inputs. The game's own keys of input.ini are left as they are.
#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorque::launcher {

constexpr size_t kMappedInputs = 16;  // up to select in the pad input order

struct PadActionRow {
    const char* input;
    const char* label;
    const char* default_source;
};

// The ten inputs the gamepad page shows.
std::span<const PadActionRow> pad_action_rows();

class PadMapping {
  public:
    explicit PadMapping(std::filesystem::path path);

    // Gives the source to the input alone and takes it from every other input. An action
    // left with no source gets the input's former first source: that input is returned.
    std::optional<std::string> assign(std::string_view input, std::string_view source);
    std::string first_control(std::string_view input) const;
    void reset();
    bool is_default() const;

    std::filesystem::path path;
    std::array<std::string, kMappedInputs> sources;  // comma-separated; empty for none
};

// Split at ',', each piece trimmed, lower-cased and put through the aliases ("lb",
// "dpadup", "lsup" ...); empty pieces, "none" and "disabled" dropped.
std::vector<std::string> parse_pad_controls(std::string_view text);
std::string join_pad_controls(const std::vector<std::string>& sources);

// The defaults, then what input.ini's [mapping] says.
void read_pad_mapping(PadMapping& mapping);
// False when input.ini could not be read or written; it is then as it was.
bool write_pad_mapping(const PadMapping& mapping);

}  // namespace vantorque::launcher
