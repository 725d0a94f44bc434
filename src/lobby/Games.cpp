/*
 * Looks up entries of the Games table by index or file name, and turns the text of a map field
 * into numbers checked against a game. Lookups return pointers into the constant table, or null
 * when nothing matches. MapOf splits the text at blanks, then reads the words by one of two rules,
 * chosen by whether the game has episodes.
 */
#include "lobby/Games.h"

#include <algorithm>
#include <vector>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The sizes are compared first because std::equal takes b to be at least as long as a.
bool SameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A word of decimal digits only, as a value within [low, high].
std::optional<int> NumberIn(std::string_view word, int low, int high)
{
    // Six digits at most keep value within int; leading zeros count, so "000001" is 1 but a
    // seventh character is refused.
    if (word.empty() || word.size() > 6) return std::nullopt;
    int value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

} // namespace

const TGame* GameAt(std::int32_t index)
{
    return index >= 0 && index < static_cast<std::int32_t>(Games.size())
               ? &Games[static_cast<std::size_t>(index)]
               : nullptr;
}

const TGame* GameOfIwad(std::string_view iwad)
{
    for (const TGame& game : Games)
        if (SameNoCase(game.IWAD, iwad)) return &game;
    return nullptr;
}

std::optional<std::array<int, 2>> MapOf(const TGame& game, std::string_view text)
{
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        // Blanks at the end leave an empty word, which is dropped.
        if (end > i) words.push_back(text.substr(i, end - i));
        i = end;
    }
    if (!HasEpisodes(game)) {
        // "07" gives {0, 7}; "33" and "1 2" give nothing.
        if (words.size() != 1) return std::nullopt;
        const auto map = NumberIn(words[0], 1, kCommercialMaps);
        if (!map) return std::nullopt;
        return std::array<int, 2>{0, *map};
    }
    // A lone number is the first map of the first episode ("01", the field's built-in value, too);
    // anything else is ambiguous. Two words are read by their first character each: "01 05" would be
    // episode 0.
    if (words.size() == 1) {
        if (!NumberIn(words[0], 1, 1)) return std::nullopt;
        return std::array<int, 2>{1, 1};
    }
    // With Retail's four episodes "3 5" gives {3, 5}, while "5 1" and "1 05" give nothing.
    if (words.size() != 2 || words[0].size() != 1 || words[1].size() != 1) return std::nullopt;
    const auto episode = NumberIn(words[0], 1, EpisodeCount(game));
    const auto map = NumberIn(words[1], 1, kMapsPerEpisode);
    if (!episode || !map) return std::nullopt;
    return std::array<int, 2>{*episode, *map};
}
