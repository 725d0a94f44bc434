#pragma once
// Where Chocolate Doom and the IWADs are on this machine, for a first start that needs no hand work.
// The decisions are pure: the environment comes in as values and the file system as a view, so the
// rules can be tried on any made-up machine; LocalFiles() is the real file system.

#include <string>
#include <string_view>
#include <vector>

// The file system as the search sees it.
class GameFileView {
public:
    virtual ~GameFileView() = default;
    virtual bool isFile(const std::string& path) const = 0;
    // A regular file this user may run.
    virtual bool isProgram(const std::string& path) const = 0;
};

// The real file system.
const GameFileView& LocalFiles();

// The environment variables the search reads; an unset one is empty.
struct GameEnvironment {
    std::string path;        // PATH
    std::string doomWadDir;  // DOOMWADDIR
    std::string doomWadPath; // DOOMWADPATH, folders joined like PATH
    std::string dataHome;    // XDG_DATA_HOME
    std::string home;        // HOME (on Windows, empty)
};

// This process's environment.
GameEnvironment CurrentGameEnvironment();

// The folders to look in, each list in the order it is searched.
struct GameSearchPlaces {
    std::vector<std::string> programFolders; // for the Chocolate Doom executable
    std::vector<std::string> iwadFolders;
    bool operator==(const GameSearchPlaces&) const = default;
};

// The program folders are PATH's, then /usr/games (Debian puts games there and leaves it off root's
// PATH). The IWAD folders are DOOMWADDIR, each folder of DOOMWADPATH, the user's data folder
// (XDG_DATA_HOME, else ~/.local/share, + /games/doom), /usr/local/share/games/doom and
// /usr/share/games/doom: the places Chocolate Doom itself reads, the user's own before the system's.
// Relative and empty entries are dropped (an empty PATH entry means the current folder, which is
// nobody's choice of where a program lives), and so is a folder named a second time. On Windows
// there are no system folders and lists are joined with ';'.
GameSearchPlaces PlacesFrom(const GameEnvironment& environment);

struct FoundGame {
    std::string programFolder;          // holds the executable; empty when none was found
    std::string iwadFolder;             // holds the most of the IWADs asked for; empty when none
    std::vector<std::string> iwadFiles; // the IWADs present in iwadFolder, in the order asked
    bool operator==(const FoundGame&) const = default;
};

// The first program folder holding `program`, and the IWAD folder holding the most of `iwads`
// (the first such folder on a tie): one folder has to serve every game of the Game list. On Windows
// the folder of the program found is an IWAD folder too, after the others.
FoundGame FindGame(const GameSearchPlaces& places, const std::string& program,
                   const std::vector<std::string_view>& iwads, const GameFileView& files);

// Which of `iwads` are in `folder`, in their order (all false for an empty folder).
std::vector<bool> IwadsPresent(const std::string& folder, const std::vector<std::string_view>& iwads,
                               const GameFileView& files);

// folder + separator + name, without doubling a separator the folder already ends with.
std::string InFolder(const std::string& folder, std::string_view name);
