#pragma once
// Writes every event of a TVortex as one text, "Name(arg|arg|...)", so tests compare whole sequences.

#include "irc/Vortex.h"

#include <string>
#include <vector>

struct EventLog {
    std::vector<std::string> events;
    bool logQuotes = false; // OnServerQuote fires for every line; most tables leave it out

    explicit EventLog(TVortex& irc, bool withQuotes = false);
    void add(std::string name, std::initializer_list<std::string> args);
    std::vector<std::string> take()
    {
        auto out = std::move(events);
        events.clear();
        return out;
    }
};
