/*
 * Prepares a configuration copy carrying the nickname and the arguments that point the game to it.
 * LobbyNameArguments reads the player's file, WithPlayerName swaps the name line using the value
 * filtered by PlayerNameValue, and the result is saved in the given folder. An empty argument list
 * means that no copy is to be used.
 */
#include "game/PlayerName.h"

#include "platform/TextBytes.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr std::size_t kLongestName = 29;
constexpr const char* kCopyName = "chocolate-doom-lobby-name.cfg";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The first word of a configuration line.
std::string_view Key(std::string_view line)
{
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    std::size_t end = start;
    // Stopping at '\r' lets a bare key in a file with Windows line ends still match.
    while (end < line.size() && !IsBlank(line[end]) && line[end] != '\r')
        ++end;
    return line.substr(start, end - start);
}

} // namespace

std::string PlayerNameValue(const std::string& nick)
{
    std::string value;
    for (const char c : nick) {
        // Where char is signed, bytes above 127 are negative and would be dropped as control
        // characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '"' || c == '\\') continue;
        if (value.size() == kLongestName) break;
        value += c;
    }
    return value;
}

std::string WithPlayerName(const std::string& configText, const std::string& nick)
{
    const std::string line = "player_name                   \"" + PlayerNameValue(nick) + "\"";
    std::string out;
    bool replaced = false;
    std::size_t at = 0;
    // Splits at '\n' only, so copied lines keep their '\r'. The first player_name line is replaced
    // in place and later ones are dropped; an unterminated last line gains a '\n'.
    while (at < configText.size()) {
        std::size_t end = configText.find('\n', at);
        if (end == std::string::npos) end = configText.size();
        const std::string_view current(configText.data() + at, end - at);
        if (Key(current) == "player_name") {
            if (!replaced) out += line + '\n';
            replaced = true;
        } else {
            out.append(current);
            out += '\n';
        }
        at = end + 1;
    }
    if (!replaced) out += line + '\n';
    return out;
}

QString ChocolateDoomExtraConfig(const QString& chocDoomPath)
{
#ifdef _WIN32
    return QDir(chocDoomPath).filePath(QStringLiteral("chocolate-doom.cfg"));
#else
    (void)chocDoomPath;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/chocolate-doom/chocolate-doom.cfg");
#endif
}

ArgumentList LobbyNameArguments(const QString& folder, const QString& chocDoomPath, const std::string& nick)
{
    if (PlayerNameValue(nick).empty()) return {};
    std::string own;
    QFile original(ChocolateDoomExtraConfig(chocDoomPath));
    // A file that can't be opened leaves the text empty, so the copy then holds just the name
    // line.
    if (original.open(QIODevice::ReadOnly)) own = original.readAll().toStdString();
    const QString path = QDir(folder).filePath(QLatin1String(kCopyName));
    QSaveFile copy(path);
    const std::string text = WithPlayerName(own, nick);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves an earlier
    // copy intact.
    if (!copy.open(QIODevice::WriteOnly) ||
        copy.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !copy.commit())
        return {};
    return {"-extraconfig", ToBytes(QDir::toNativeSeparators(path))};
}
