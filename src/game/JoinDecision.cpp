/*
 * Works out whether an invited player can join a game and, if so, the command line to do it with.
 * DecideJoin() goes through the request step by step and returns at the first obstacle: a refusal
 * with its text, or a question about fetching one missing PWAD. After a download it is meant to be
 * called again with that PWAD's index in the fetched set. The helpers check names and addresses,
 * find files in the configured folders and turn the host's settings into arguments; none of them
 * keeps state between calls.
 */
#include "game/JoinDecision.h"

#include "lobby/TokenList.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

// With the error_code overload, a path that can't be examined counts as no file instead of
// throwing.
bool IsRegularFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsLetterOrDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Space and the control characters 1 to 31 separate words, so tabs and line ends do too; a zero
// byte does not.
bool IsBlank(char c)
{
    return c >= 1 && c <= 32;
}

bool IsPort(const std::string& text)
{
    // Five digits at most keep std::stol from overflowing. A value such as 65536 still passes here
    // and is refused by the range check below.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    const long value = std::stol(text);
    return value >= 1 && value <= 65535;
}

// Every part between dots must be non-empty, must not start with a hyphen, and may hold only ASCII
// letters, digits and hyphens. Two dots in a row or a dot at the end leave an empty part, so both
// are refused. A dotted numeric address passes as parts made of digits.
bool IsHostName(const std::string& text)
{
    if (text.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string label =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty() || label.front() == '-') return false;
        for (char c : label)
            if (!IsLetterOrDigit(c) && c != '-') return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

// Splits at blanks; a run of several blanks yields no empty words.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (IsBlank(c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The request's CmdLine arrives with the quote characters the host's encoder put around it.
std::vector<std::string> HostOptions(const std::string& cmdLine)
{
    std::string inner = cmdLine;
    // The length check keeps a lone quote from being taken as both the opening and the closing
    // one. Only one pair is removed.
    if (inner.size() >= 2 && inner.front() == '"' && inner.back() == '"')
        inner = inner.substr(1, inner.size() - 2);
    return Words(inner);
}

// Compares whole words exactly, letter case included, so an option that merely begins with the
// wanted text does not match.
bool Contains(const std::vector<std::string>& words, const std::string& word)
{
    for (const auto& w : words)
        if (w == word) return true;
    return false;
}

// A map is one number (MAP01) or two (episode and mission); anything else is left to the game's
// default rather than put on the command line. For a game we know, as its host's own line has it.
std::vector<std::string> WarpArguments(const std::string& warp, const std::string& iwad)
{
    // An empty result means that the caller leaves -warp out altogether.
    if (warp.empty() || warp == "0") return {};
    if (const TGame* game = GameOfIwad(iwad)) {
        const auto map = MapOf(*game, warp);
        if (!map) return {};
        if (HasEpisodes(*game)) return {std::to_string((*map)[0]), std::to_string((*map)[1])};
        return Words(warp);
    }
    // Without a known game only the shape can be checked: "1 2" gives two arguments, while "E1M1",
    // "100" and "1 2 3" give none.
    std::vector<std::string> words = Words(warp);
    if (words.empty() || words.size() > 2) return {};
    for (const auto& w : words) {
        if (w.size() > 2) return {};
        for (char c : w)
            if (!IsDigit(c)) return {};
    }
    return words;
}

std::string Format(const char* format, const std::string& a, const std::string& b, const std::string& c = {})
{
    // The first call only measures. Its result leaves out the terminating zero, hence the size + 1
    // below, which lets the second call write that zero over the string's own terminator. A format
    // with two placeholders ignores c.
    const int size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str());
    std::string out(static_cast<std::size_t>(size), '\0');
    std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str(), c.c_str());
    return out;
}

// A checksum refusal: its first line as every copy of the program shows it, then where the local file
// is and what the player can do about it.
std::string ChecksumRefusal(const std::string& firstLine, const std::string& localPath,
                            const std::string& advice)
{
    return firstLine + "\r\rYour file: " + localPath + "\r" + advice;
}

std::string CannotPlayWithout(const std::string& name)
{
    return "You cannot play without " + name + " aborting.";
}
std::string CannotRead(const std::string& name)
{
    return "Cannot read " + name + ", cannot continue.";
}

} // namespace

// Accepts only a plain file name, so that joining it to a folder can't lead out of that folder.
// Names that begin with '-' or '@' are refused as well, as the game's command line gives those
// characters a meaning of their own.
bool IsBareFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    if (name.front() == '-' || name.front() == '@') return false;
    for (char c : name) {
        // Where char is signed, bytes above 127 would be negative and count as below 32, refusing
        // names with non-ASCII letters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == ':' || c == '\\' || c == '/') return false;
    }
    return true;
}

// Accepts a host name or numeric address, or an IPv6 address in brackets, each with an optional
// port. An IPv6 address without brackets fails, because what follows its first colon holds another
// colon and so is no port.
bool IsUsableHostAddress(const std::string& address)
{
    if (address.empty()) return false;
    std::string port;
    if (address.front() == '[') {
        const std::size_t close = address.find(']');
        if (close == std::string::npos) return false;
        const std::string inner = address.substr(1, close - 1);
        // Brackets are for IPv6 only: a name or a dotted address inside them has no colon and is
        // refused, as is an empty pair.
        if (inner.find(':') == std::string::npos) return false;
        for (char c : inner)
            if (!IsHexDigit(c) && c != ':' && c != '.') return false;
        const std::string rest = address.substr(close + 1);
        if (rest.empty()) return true;
        return rest.front() == ':' && IsPort(rest.substr(1));
    }
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos) return IsHostName(address);
    return IsHostName(address.substr(0, colon)) && IsPort(address.substr(colon + 1));
}

// Searches the folders in the order listed and returns the first match, so an earlier folder's
// copy hides a later one's. An empty result means that none has the file.
std::string FindPWAD(const std::string& fileName, const std::string& dirList)
{
    for (const auto& directory : TextToList(dirList, ';')) {
        // An empty entry would otherwise search the root of the file system.
        if (directory.empty()) continue;
        const std::string path = JoinPath(directory, fileName);
        if (IsRegularFile(path)) return path;
    }
    return {};
}

std::string JoinQuestionText(const std::string& nickName, const TGameInfo& request)
{
    std::string pwadNames;
    for (const auto& pwad : request.PWADs)
        pwadNames += pwad.FileName + " ";
    const std::string lines[] = {
        "Game invite from: " + nickName,
        "",
        "Address: " + request.HostAddr + ":" + request.HostPort,
        "Other players: " + request.Players,
        "IWAD: " + request.IWAD,
        "PWADs: " + pwadNames,
        "Game Type: " + request.GameType,
        "Game Skill: " + std::to_string(request.Skill),
        "Map: " + request.Warp,
        "Other settings: " + request.CmdLine,
        "",
        "Join the game?",
    };
    std::string text;
    for (const auto& line : lines) {
        // Comparing addresses tells the first line from the others, so the separators stand
        // between lines only, with none at the end.
        if (&line != &lines[0]) text += '\r';
        text += line;
    }
    return text;
}

// The checks run from cheap to costly: names, the IWAD's presence, folders and address come before
// any file is hashed. Only when everything matches is the command line built. The fetched set
// holds indexes into request.PWADs, the same ones JoinAskGetWad carries.
JoinDecision DecideJoin(const TGameInfo& request, const JoinSetup& setup,
                        const std::set<std::size_t>& fetched)
{
    // These names go into paths below, so they are checked before the first JoinPath().
    if (!IsBareFileName(request.IWAD)) return JoinRefusal{CannotPlayWithout(request.IWAD)};
    for (const auto& pwad : request.PWADs)
        if (!IsBareFileName(pwad.FileName)) return JoinRefusal{CannotPlayWithout(pwad.FileName)};

    // Only the IWAD's presence is checked here; its checksum waits until all PWADs are found, so a
    // call that ends in a download question doesn't hash it.
    const std::string iwadPath = JoinPath(setup.Config.IWADPath, request.IWAD);
    if (!IsRegularFile(iwadPath))
        return JoinRefusal{CannotPlayWithout(request.IWAD), TGameAnswerKind::Missing, request.IWAD};

    // An empty entry (";;" in a hand-edited settings file) names no folder: searching it would look in
    // the root of the file system, and GetWAD would save there.
    std::vector<std::string> pwadDirs;
    for (const auto& directory : setup.PWADDirs)
        if (!directory.empty()) pwadDirs.push_back(directory);

    // From here on, a request with PWADs has at least one folder, which the calls to
    // pwadDirs.front() in the loop rely on.
    if (!request.PWADs.empty() && pwadDirs.empty())
        return JoinRefusal{
            "You cannot join this game because it requires PWAD files, and you have not set up "
            "your PWAD path on the config tab!"};

    // Checked before any download, so that an invitation that cannot be joined fetches nothing.
    if (!IsUsableHostAddress(request.HostAddr))
        return JoinRefusal{"The host address \"" + request.HostAddr +
                           "\" cannot be used to join a game, cannot continue."};

    std::vector<std::string> pwadPaths;
    for (std::size_t i = 0; i < request.PWADs.size(); ++i) {
        const TPWAD& pwad = request.PWADs[i];
        std::string found;
        // A fetched file is looked for only in the first folder, the one JoinAskGetWad named as
        // the target. If it isn't there the answer is a refusal, not the same question again, so a
        // download that brought nothing can't repeat without end.
        if (fetched.count(i) != 0) {
            found = FindPWAD(pwad.FileName, ListToText({pwadDirs.front()}, ';'));
            if (found.empty())
                return JoinRefusal{"GETWAD reported " + pwad.FileName +
                                       " as fetched, but it is not in the PWAD directory, cannot continue.",
                                   TGameAnswerKind::FetchFailed, pwad.FileName};
        } else {
            found = FindPWAD(pwad.FileName, ListToText(pwadDirs, ';'));
            // One file is asked for per call. With PWADs 0 and 1 both missing, the first call asks
            // for 0; the next, with 0 fetched, gets past it and asks for 1.
            if (found.empty()) return JoinAskGetWad{i, pwad.FileName, pwadDirs.front() + PathDelim};
        }
        std::string local;
        try {
            local = FileChecksum(found);
        } catch (const std::exception&) {
            return JoinRefusal{CannotRead(pwad.FileName)};
        }
        // The sums are compared as text, so both sides must write them in the same form.
        if (local != pwad.Checksum)
            return JoinRefusal{
                ChecksumRefusal(Format("PWAD File: %s checksum: %s - does NOT match host PWAD File checksum "
                                       "of %s, cannot continue.",
                                       pwad.FileName, local, pwad.Checksum),
                                found,
                                "Ask the host for their copy of " + pwad.FileName +
                                    ", or move yours out of the PWAD directories and fetch the archive's "
                                    "with GetWAD > Download WAD."),
                TGameAnswerKind::Checksum, pwad.FileName};
        // The paths keep the request's order, which matters because the game lets later files
        // override earlier ones.
        pwadPaths.push_back(found);
    }

    std::string iwadSum;
    try {
        iwadSum = FileChecksum(iwadPath);
    } catch (const std::exception&) {
        return JoinRefusal{CannotRead(iwadPath)};
    }
    if (iwadSum != request.IWADChecksum)
        return JoinRefusal{
            ChecksumRefusal(Format("IWAD file: %s checksum: %s - does NOT match host IWAD file checksum of "
                                   "%s, cannot continue.",
                                   request.IWAD, iwadSum, request.IWADChecksum),
                            iwadPath,
                            "Your " + request.IWAD +
                                " is another release than the host's: ask the host which one they have; "
                                "both need the same."),
            TGameAnswerKind::Checksum, request.IWAD};

    // The executable must match too, since players on differing builds could fall out of step in a
    // network game.
    const std::string exePath = JoinPath(setup.Config.ChocDoomPath, setup.Config.ChocDoomExe);
    std::string exeSum;
    try {
        exeSum = FileChecksum(exePath);
    } catch (const std::exception&) {
        return JoinRefusal{CannotRead(exePath)};
    }
    if (exeSum != request.ExeChecksum)
        return JoinRefusal{
            ChecksumRefusal(
                Format("Chocolate-Doom exe: checksum: %s - does NOT match host Chocolate-Doom exe "
                       "checksum of %s, cannot continue.",
                       exeSum, request.ExeChecksum),
                exePath,
                "Your Chocolate Doom is another version or build than the host's: ask the host "
                "which one they run; both need the same."),
            TGameAnswerKind::Checksum, setup.Config.ChocDoomExe};

    // Each option and value is an argument of its own, so a path with spaces needs no quotes here.
    ArgumentList args{"-connect", request.HostAddr, "-iwad", iwadPath};
    if (!pwadPaths.empty()) {
        args.push_back("-file");
        args.insert(args.end(), pwadPaths.begin(), pwadPaths.end());
    }
    // A dedicated server takes the game's options from the first client that joins it, so the
    // invited player passes on what the host chose.
    if (Contains(HostOptions(request.CmdLine), "-dedicated")) {
        // A skill outside 1 to 5 is left out, and the game then uses its default.
        if (request.Skill >= 1 && request.Skill <= 5) {
            args.push_back("-skill");
            args.push_back(std::to_string(request.Skill));
        }
        const std::vector<std::string> warp = WarpArguments(request.Warp, request.IWAD);
        if (!warp.empty()) {
            args.push_back("-warp");
            args.insert(args.end(), warp.begin(), warp.end());
        }
        if (request.GameType == "Deathmatch") args.push_back("-deathmatch");
        // A dedicated server leaves the start to its first client: with the number of invited players
        // it starts the game by itself once they are all in, where the server's own -nodes does nothing.
        const std::size_t players =
            setup.Nodes > 0 ? static_cast<std::size_t>(setup.Nodes) : Words(request.Players).size();
        // A positive setup.Nodes takes precedence over counting names: with Nodes at 0 and Players
        // "a b c", the count is 3. Zero, or more than kMaxGamePlayers, leaves -nodes out.
        if (players >= 1 && players <= kMaxGamePlayers) {
            args.push_back("-nodes");
            args.push_back(std::to_string(players));
        }
    }
    // Without a name the game would take the next option for one.
    if (setup.RecordDemo && !setup.DemoFileName.empty()) {
        args.push_back("-record");
        args.push_back(setup.DemoFileName);
        // Chocolate Doom's -longtics records in the Doom 1.91 format with finer turning; it only
        // makes sense along with -record, hence its place inside this condition.
        if (setup.Doom191Demo) args.push_back("-longtics");
    }
    return ChocDoomCommand(setup.Config, std::move(args));
}
