/*
 * Draws catalog options as Dear ImGui widgets and reports changes to the caller. The overloads
 * that take a key path look the option up through by_key and pass it to the overload that takes an
 * Option, which does the drawing. The help tooltip asks whether the last item is hovered, so it
 * has to come straight after the widget and before the note, which is an item of its own.
 */
#include "game/settings/widgets.h"

#include <algorithm>
#include <string>

namespace vantorque::settings {
namespace {

const ImVec4 kNoteColour(0.878f, 0.643f, 0.227f, 1.0f);
const ImVec4 kLabelColour(0.44f, 0.81f, 0.48f, 1.0f);

// The "%s" keeps percent signs in a note from being read as format directives.
void draw_note(const Option& option) {
    if (option.note && *option.note) ImGui::TextColored(kNoteColour, "%s", option.note);
}

// A path that find_option does not know gives false without calling `draw`, which callers see as
// "not changed".
template <class Draw>
bool by_key(std::string_view key_path, Draw draw) {
    const Option* option = find_option(key_path);
    return option && draw(*option);
}

}  // namespace

// With maximum 3, five choices and first 1, n is 4 and the result is choices 1 to 3. A negative
// maximum, or a first at or beyond n, gives an empty span.
std::span<const char* const> offered_choices(const Option& option, int first) {
    const std::size_t n = std::min(std::size_t(std::max(option.maximum + 1, 0)), option.choices.size());
    const std::size_t from = std::min(std::size_t(std::max(first, 0)), n);
    return option.choices.subspan(from, n - from);
}

const char* slider_format(OptionFormat format) {
    // These are printf formats, hence the doubled percent sign; the two bytes C2 B0 are the degree
    // sign in UTF-8.
    switch (format) {
    case OptionFormat::percent: return "%d%%";
    case OptionFormat::degrees: return "%d\xC2\xB0";
    default: return "%d";
    }
}

// The option's numbers are thousandths. Default 500, minimum 5 and maximum 2000 give base 0.5,
// lowest 0.01 and highest 4. The default must not be zero, as it is the divisor.
ScaleRange scale_range(const Option& option) {
    const double base = option.default_value / 1000.0;
    return {base, option.minimum / 1000.0 / base, option.maximum / 1000.0 / base};
}

const char* scale_format(double shown) { return shown < 1 ? "%.2fx" : "%.1fx"; }

bool option_checkbox(const Option& option, bool* on) {
    // A maximum of 0 leaves no "on" to choose, so the box is shown greyed out and never reports a
    // change.
    const bool fixed = option.maximum == 0;
    ImGui::BeginDisabled(fixed);
    const bool clicked = ImGui::Checkbox(option.label, on);
    ImGui::EndDisabled();
    draw_help_tooltip(option.help);
    draw_note(option);
    return clicked && !fixed;
}

bool option_combo(const Option& option, int* index, int first) {
    const std::span<const char* const> offered = offered_choices(option, first);
    // ImGui counts from the start of the offered span, so a caller adds `first` to `*index` to get
    // the position in option.choices.
    const bool changed = ImGui::Combo(option.label, index, offered.data(), int(offered.size()));
    draw_help_tooltip(option.help);
    draw_note(option);
    return changed;
}

bool option_slider(const Option& option, int* value) {
    // AlwaysClamp also holds numbers typed into the slider to the option's range.
    const bool changed = ImGui::SliderInt(option.label, value, option.minimum, option.maximum,
                                          slider_format(option.format), ImGuiSliderFlags_AlwaysClamp);
    draw_help_tooltip(option.help);
    return changed;
}

bool option_scale_slider(const Option& option, double* stored) {
    const ScaleRange range = scale_range(option);
    double shown = *stored / range.base;
    // NoRoundToFormat keeps the full value instead of rounding it to the one or two decimals on
    // display.
    const bool changed = ImGui::SliderScalar(option.label, ImGuiDataType_Double, &shown, &range.lowest, &range.highest,
                                             scale_format(shown),
                                             ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_NoRoundToFormat);
    // Written back only on a change, so merely drawing the slider cannot disturb the stored value
    // through rounding. With base 0.5, a stored 1.0 shows as 2 and moving it to 3 stores 1.5.
    if (changed) *stored = range.base * shown;
    draw_help_tooltip(option.help);
    return changed;
}

bool option_checkbox(std::string_view key_path, bool* on) {
    return by_key(key_path, [&](const Option& o) { return option_checkbox(o, on); });
}
bool option_combo(std::string_view key_path, int* index, int first) {
    return by_key(key_path, [&](const Option& o) { return option_combo(o, index, first); });
}
bool option_slider(std::string_view key_path, int* value) {
    return by_key(key_path, [&](const Option& o) { return option_slider(o, value); });
}
bool option_scale_slider(std::string_view key_path, double* stored) {
    return by_key(key_path, [&](const Option& o) { return option_scale_slider(o, stored); });
}

void draw_help_tooltip(const char* help) {
    if (!help || !*help || !ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
    const std::string_view text(help);
    // The last line has no '\n', so `end` falls back to the text's size and `at` then passes it,
    // ending the loop. A trailing '\n' yields one more, empty line.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (const std::size_t label = help_label_length(line); label > 0) {
            ImGui::PushStyleColor(ImGuiCol_Text, kLabelColour);
            ImGui::TextUnformatted(line.data(), line.data() + label);
            ImGui::PopStyleColor();
            // Zero spacing joins the rest of the line directly to its coloured label.
            ImGui::SameLine(0.0f, 0.0f);
            ImGui::TextUnformatted(line.data() + label, line.data() + line.size());
        } else {
            ImGui::TextUnformatted(line.data(), line.data() + line.size());
        }
        at = end + 1;
    }
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void draw_key_hint(const ImVec4& colour, const char* name) {
    ImGui::SameLine();
    ImGui::TextColored(colour, "[%s]", name);
}

}  // namespace vantorque::settings
