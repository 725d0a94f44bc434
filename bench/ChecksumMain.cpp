// Prints FileChecksum of each file named on the command line, one line each, like md5sum.
#include "lobby/Globals.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    try {
        for (int i = 1; i < argc; ++i)
            std::printf("%s  %s\n", FileChecksum(argv[i]).c_str(), argv[i]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
