/*
 * Describes a game start as plain data and turns typed text into argument words. Words from
 * SplitShellWords, which honours quotes, or SplitBlanks, which doesn't, can go to ChocDoomCommand,
 * which adds the program and folder from the settings; CommandLineText goes the other way, back to
 * one line. The functions share no state, so they can be called in any order.
 */
#include "game/CommandLine.h"

#include "lobby/TokenList.h"

#include <filesystem>

namespace {

// Codes 1 to 32 count, so control characters separate words as well as spaces; a zero byte and the
// bytes of non-ASCII UTF-8 letters stay inside a word.
bool IsBlank(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

} // namespace

std::string JoinPath(const std::string& directory, const std::string& fileName)
{
    return directory + PathDelim + fileName;
}

std::string DemoFilePath(const std::string& name, bool gameFolderWritable, const std::string& ownFolder)
{
    if (name.empty() || gameFolderWritable || ownFolder.empty()) return name;
    if (std::filesystem::path(name).is_absolute()) return name;
    return (std::filesystem::path(ownFolder) / name).string();
}

GameCommand ChocDoomCommand(const TprogConfig& config, ArgumentList arguments)
{
    GameCommand command;
    // JoinPath adds its separator even after an empty folder, which with '/' would point at the
    // root directory, so the bare name is used then.
    command.program =
        config.ChocDoomPath.empty() ? config.ChocDoomExe : JoinPath(config.ChocDoomPath, config.ChocDoomExe);
    command.arguments = std::move(arguments);
    command.workingDirectory = config.ChocDoomPath;
    return command;
}

std::optional<ArgumentList> SplitShellWords(const std::string& text, bool backslashEscapes)
{
    ArgumentList words;
    std::string word;
    // Tracked apart from word's content, so that '' or "" still yields an empty argument.
    bool inWord = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has unspecified content, so it is emptied before the next word.
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const auto close = text.find('\'', i + 1);
            if (close == std::string::npos) return std::nullopt;
            word.append(text, i + 1, close - i - 1);
            i = close + 1;
        } else if (c == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const char d = text[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (backslashEscapes && d == '\\' && i + 1 < n &&
                    (text[i + 1] == '\\' || text[i + 1] == '"' || text[i + 1] == '$' || text[i + 1] == '`')) {
                    word += text[i + 1];
                    i += 2;
                    continue;
                }
                word += d;
                ++i;
            }
            if (!closed) return std::nullopt;
        } else if (backslashEscapes && c == '\\' && i + 1 < n) {
            word += text[i + 1];
            i += 2;
        } else {
            word += c;
            ++i;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

ArgumentList SplitBlanks(const std::string& text)
{
    ArgumentList words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        // Trailing blanks leave start at the end of the text: "1 5 " gives two words, not a third
        // empty one.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string CommandLineText(const ArgumentList& arguments)
{
    if (arguments.empty()) return {};
    return ListToText(arguments, ' ');
}
