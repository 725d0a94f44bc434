#pragma once
// Whether a socket of this network namespace is bound to a UDP port: a game server has loaded and
// listens once its port shows here.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

inline bool UdpPortBound(unsigned port)
{
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X ", port);
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream in(table);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local;
            fields >> slot >> local;
            if ((local + ' ').find(wanted) != std::string::npos) return true;
        }
    }
    return false;
}
