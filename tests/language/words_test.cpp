// The save-state screen's words: the column by the exact language name.
#include <gtest/gtest.h>

#include "game/front_end/words.h"

using vantorque::state_screen::localized_word;

TEST(LocalizedWord, TheColumnByTheExactName) {
    // Row 1 shows that a name which is not exactly "French" or "German" gets the English word,
    // even if only a trailing blank differs. Row 16 shows that the field's place depends on the
    // language.
    const struct {
        int row;
        const char* language;
        const char* word;
    } cases[] = {
        {1, "", "EMPTY"},          {1, "french", "EMPTY"},     {1, "French ", "EMPTY"},
        {1, "English", "EMPTY"},   {1, "Japanese", "EMPTY"},   {1, "French", "VIDE"},
        {1, "German", "LEER"},     {13, "French", "NORMAL"},   {13, "German", "NORMAL"},
        {16, "German", "{} LADEN"}, {16, "French", "CHARGER {}"}, {0, "", "SAVE STATES"},
        {27, "German", "STARTEN"},
    };
    for (const auto& c : cases) EXPECT_EQ(localized_word(c.row, c.language), c.word) << c.row << " " << c.language;
}

// Words the menu fonts can draw: upper-case letters, digits, spaces and the one field.
TEST(LocalizedWord, EveryWordUsesTheFontsLetters) {
    for (int row = 0; row < vantorque::state_screen::kWordRows; ++row)
        for (const char* language : {"", "French", "German"}) {
            const std::string_view word = localized_word(row, language);
            ASSERT_FALSE(word.empty()) << row;
            for (size_t i = 0; i < word.size(); ++i) {
                const char c = word[i];
                // A brace passes only as half of a whole "{}": in "{} LADEN", i = 0 matches
                // forwards and i = 1 by looking back one character. A lone brace fails.
                const bool field = word.substr(i, 2) == "{}" || (i > 0 && word.substr(i - 1, 2) == "{}");
                EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || field)
                    << row << " " << language << " " << word;
            }
            // Checked both ways: rows 16 to 18 must hold the field, and a row outside them must
            // not.
            EXPECT_EQ(word.find("{}") != std::string_view::npos, row >= 16 && row <= 18) << row << " " << language;
        }
}
