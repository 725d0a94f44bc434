#pragma once
// What becomes of a line that was still waiting for its turn when its connection ended. What the user
// typed, and the answers owed to others, go out on the next connection, after the lobby is joined
// again; an invitation does not, since its game has started without the player, and neither does a
// nickname change the user no longer sees coming, nor a seat request in an open game: those are
// reported as not sent. Questions the program asks again by itself (the lobby's WHO after the join),
// the lobby's JOIN, automatic CTCP answers and what open games say by themselves (adverts, their
// withdrawal, the newcomer's question, a refused seat) are left out. Pure: the session keeps the lines and
// sends them.

#include <string>
#include <string_view>

enum class TUnsentFate { SendLate, NotSent, Forget };

struct TUnsentLine {
    std::string command; // upper case
    std::string target;  // the first parameter
    std::string text;    // the trailing parameter
};

TUnsentLine ReadUnsentLine(std::string_view line);
TUnsentFate UnsentFate(const TUnsentLine& line);
