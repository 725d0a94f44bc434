/*
 * Turns environment variables into ordered, duplicate-free folder lists and walks them to find the
 * game program and the best IWAD folder. CurrentGameEnvironment takes the variables as plain
 * strings, PlacesFrom makes the two lists from them, and FindGame asks a GameFileView about names
 * joined by InFolder. Order carries meaning throughout: an earlier folder wins over a later equal
 * one. No state is kept between calls.
 */
#include "platform/GameSearch.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

#ifdef _WIN32
constexpr char kListSeparator = ';';
constexpr char kSeparator = '\\';
#else
constexpr char kListSeparator = ':';
constexpr char kSeparator = '/';
#endif

bool EndsWithSeparator(const std::string& folder)
{
    return !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
}

bool IsAbsolute(const std::string& folder)
{
#ifdef _WIN32
    // "C:\..." or "C:/..." or a network path; "C:games" is relative to a drive's current folder.
    if (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/')) return true;
    // Both leading separators must be the same one: "\\server" passes, "\/server" does not.
    return folder.size() >= 2 && (folder[0] == '\\' || folder[0] == '/') && folder[0] == folder[1];
#else
    return !folder.empty() && folder.front() == '/';
#endif
}

// A folder as it is compared and handed on: without trailing separators, but "/" stays "/".
std::string Trimmed(std::string folder)
{
    // On Windows "C:\" becomes "C:" here, and InFolder puts the separator back when it adds a
    // name.
    while (folder.size() > 1 && EndsWithSeparator(folder))
        folder.pop_back();
    return folder;
}

void Add(std::vector<std::string>& to, const std::string& folder)
{
    // This also drops empty entries, since an empty string is not absolute.
    if (!IsAbsolute(folder)) return;
    std::string trimmed = Trimmed(folder);
    // The comparison is exact, case included, and a repeated folder keeps its first position, so
    // the search order stands.
    if (std::find(to.begin(), to.end(), trimmed) == to.end()) to.push_back(std::move(trimmed));
}

void AddList(std::vector<std::string>& to, const std::string& list)
{
    std::size_t start = 0;
    // With ':' as the separator, "/a::/b" gives "/a", "" and "/b"; then start is 7, past the size
    // of 6, and the loop ends. An empty list gives one empty entry, which Add drops.
    while (start <= list.size()) {
        // The last entry has no separator after it; min turns npos into the end of the list.
        const std::size_t end = std::min(list.find(kListSeparator, start), list.size());
        Add(to, list.substr(start, end - start));
        start = end + 1;
    }
}

std::filesystem::path NativePath(const std::string& utf8)
{
    // A char8_t string is read as UTF-8 on every system; a plain one would be read in the code
    // page on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

class LocalFileView : public GameFileView {
public:
    bool isFile(const std::string& path) const override
    {
        std::error_code ec;
        // The error_code overload reports failure as false instead of throwing, so an unreadable
        // folder just counts as holding nothing.
        return !path.empty() && std::filesystem::is_regular_file(NativePath(path), ec);
    }
    bool isProgram(const std::string& path) const override
    {
        if (!isFile(path)) return false;
#ifdef _WIN32
        return true;
#else
        std::error_code ec;
        const auto permissions = std::filesystem::status(NativePath(path), ec).permissions();
        using std::filesystem::perms;
        // Any one of the three execute bits is enough.
        return !ec &&
               (permissions & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
#endif
    }
};

std::string Variable(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

} // namespace

const GameFileView& LocalFiles()
{
    // Built on first use and kept until the program ends, so the reference handed out stays valid.
    static const LocalFileView files;
    return files;
}

GameEnvironment CurrentGameEnvironment()
{
    GameEnvironment environment;
    environment.path = Variable("PATH");
    environment.doomWadDir = Variable("DOOMWADDIR");
    environment.doomWadPath = Variable("DOOMWADPATH");
#ifndef _WIN32
    environment.dataHome = Variable("XDG_DATA_HOME");
    environment.home = Variable("HOME");
#endif
    return environment;
}

std::string InFolder(const std::string& folder, std::string_view name)
{
    // Without a folder the bare name comes back, with no separator that would make it a path from
    // the root.
    if (folder.empty()) return std::string(name);
    std::string path = folder;
    if (!EndsWithSeparator(path)) path += kSeparator;
    path += name;
    return path;
}

GameSearchPlaces PlacesFrom(const GameEnvironment& environment)
{
    GameSearchPlaces places;
    AddList(places.programFolders, environment.path);
    AddList(places.iwadFolders, environment.doomWadDir);
    AddList(places.iwadFolders, environment.doomWadPath);
#ifndef _WIN32
    // When PATH already names this folder, Add keeps its earlier place.
    Add(places.programFolders, "/usr/games");
    // The XDG rule: a relative XDG_DATA_HOME is to be ignored.
    if (IsAbsolute(environment.dataHome))
        Add(places.iwadFolders, InFolder(InFolder(environment.dataHome, "games"), "doom"));
    else if (IsAbsolute(environment.home))
        Add(places.iwadFolders, InFolder(environment.home, ".local/share/games/doom"));
    Add(places.iwadFolders, "/usr/local/share/games/doom");
    Add(places.iwadFolders, "/usr/share/games/doom");
#endif
    return places;
}

std::vector<bool> IwadsPresent(const std::string& folder, const std::vector<std::string_view>& iwads,
                               const GameFileView& files)
{
    std::vector<bool> present(iwads.size(), false);
    if (folder.empty()) return present;
    for (std::size_t i = 0; i < iwads.size(); ++i)
        present[i] = files.isFile(InFolder(folder, iwads[i]));
    return present;
}

FoundGame FindGame(const GameSearchPlaces& places, const std::string& program,
                   const std::vector<std::string_view>& iwads, const GameFileView& files)
{
    FoundGame found;
    for (const std::string& folder : places.programFolders) {
        if (files.isProgram(InFolder(folder, program))) {
            found.programFolder = folder;
            break;
        }
    }
    // A copy, because places is const and the Windows branch adds a folder.
    std::vector<std::string> iwadFolders = places.iwadFolders;
#ifdef _WIN32
    // Windows players keep their IWADs beside chocolate-doom.exe, where the game itself looks.
    if (!found.programFolder.empty()) Add(iwadFolders, found.programFolder);
#endif
    std::size_t best = 0;
    for (const std::string& folder : iwadFolders) {
        const std::vector<bool> present = IwadsPresent(folder, iwads, files);
        const auto count = static_cast<std::size_t>(std::count(present.begin(), present.end(), true));
        // Starting from 0 and skipping equal counts rules out folders without IWADs and keeps the
        // first on a tie: counts 1, 3, 3, 2 choose the second folder.
        if (count <= best) continue;
        best = count;
        found.iwadFolder = folder;
        // The names belong to the folder that led until now.
        found.iwadFiles.clear();
        for (std::size_t i = 0; i < iwads.size(); ++i)
            if (present[i]) found.iwadFiles.emplace_back(iwads[i]);
    }
    return found;
}
