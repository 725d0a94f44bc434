/*
 * Writes a token list as one line and reads it back. ListToText quotes what TextToList would
 * otherwise split, and both share the same notion of a blank, so a change to one must be matched
 * in the other.
 */
#include "lobby/TokenList.h"

namespace {

constexpr char Quote = '"';

bool isBlank(char c)
{
    // Unsigned, so that UTF-8 bytes above 127 are not taken for blanks; NUL is none either.
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

bool needsQuotes(const std::string& token, char delimiter)
{
    for (char c : token) {
        if (isBlank(c) || c == Quote || c == delimiter) return true;
    }
    return false;
}

} // namespace

std::string ListToText(const TStringList& tokens, char delimiter)
{
    // Without this the text would be empty, which reads back as no tokens.
    if (tokens.size() == 1 && tokens.front().empty()) return std::string(2, Quote);
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) text += delimiter;
        const std::string& token = tokens[i];
        if (!needsQuotes(token, delimiter)) {
            text += token;
            continue;
        }
        text += Quote;
        for (char c : token) {
            // A doubled quote stands for one: say "hi" becomes "say ""hi""".
            if (c == Quote) text += Quote;
            text += c;
        }
        text += Quote;
    }
    return text;
}

TStringList TextToList(const std::string& text, char delimiter)
{
    TStringList tokens;
    const std::size_t n = text.size();
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };

    skipBlanks();
    while (i < n) {
        std::string token;
        if (text[i] == Quote) {
            // A missing closing quote takes the rest of the text into the token.
            ++i;
            while (i < n) {
                if (text[i] == Quote) {
                    if (i + 1 < n && text[i + 1] == Quote) {
                        token += Quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token += text[i++];
            }
        } else {
            const std::size_t start = i;
            while (i < n && !isBlank(text[i]) && text[i] != delimiter)
                ++i;
            token.assign(text, start, i - start);
        }
        tokens.push_back(std::move(token));
        // A blank delimiter is swallowed here with its neighbours, so unquoted empty tokens
        // survive only with another one: with ';', "a;;b" gives three tokens.
        skipBlanks();
        if (i < n && text[i] == delimiter) {
            // A final delimiter stands before an empty last token: "a;" gives "a" and "".
            if (i == n - 1) tokens.emplace_back();
            ++i;
            skipBlanks();
        }
    }
    return tokens;
}
