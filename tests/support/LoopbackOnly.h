#pragma once
// Whether this process sees only the loopback interface, and that one up: then nothing a game or a
// server does can leave the machine.

#include <ifaddrs.h>
#include <net/if.h>
#include <set>
#include <string>

inline bool OnlyLoopback(std::string& why)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        why = "getifaddrs failed";
        return false;
    }
    std::set<std::string> others;
    bool loUp = false;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        const std::string name = a->ifa_name;
        if (name == "lo") {
            loUp = loUp || (a->ifa_flags & IFF_UP) != 0;
        } else {
            others.insert(name);
        }
    }
    freeifaddrs(list);
    if (!others.empty()) {
        why = "network interfaces besides loopback are present (";
        for (const auto& n : others)
            why += n + " ";
        why += "); run inside a private network namespace: as root `unshare --net sh -c 'ip link set lo up; "
               "exec "
               "...'` (test.sh does this)";
        return false;
    }
    if (!loUp) {
        why = "the loopback interface is down (ip link set lo up)";
        return false;
    }
    return true;
}
