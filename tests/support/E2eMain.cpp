// Entry of the whole-road test. It starts real games, which must never reach another machine: the
// test runs only in a network namespace of its own with nothing but loopback, and enters one itself
// when it can.
#include "support/LoopbackOnly.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
    std::string why;
    if (!listing && !OnlyLoopback(why) && std::getenv("KESTRUNE_NETNS_ENTERED") == nullptr &&
        geteuid() == 0) {
        setenv("KESTRUNE_NETNS_ENTERED", "1", 1);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::vector<char*> args{const_cast<char*>("unshare"),
                                const_cast<char*>("--net"),
                                const_cast<char*>("sh"),
                                const_cast<char*>("-c"),
                                const_cast<char*>("ip link set lo up && exec \"$@\""),
                                const_cast<char*>("sh"),
                                self.data()};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("unshare", args.data());
        // Could not enter one: the test itself then fails and says why.
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
