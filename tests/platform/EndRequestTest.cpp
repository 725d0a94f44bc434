// The desktop asks the program to end: each of the signals it may use arrives as one request on the
// event loop, and a second one would end the program at once (the default action is back).
#include "platform/EndRequest.h"
#include "support/WaitFor.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

bool DefaultActionFor(int number)
{
    struct sigaction now {};
    ::sigaction(number, nullptr, &now);
    return now.sa_handler == SIG_DFL;
}

TEST(EndRequest, EachEndingSignalIsOneRequestAndTheNextEndsAtOnce)
{
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        EndRequest end;
        EXPECT_FALSE(DefaultActionFor(number)) << number;
        std::vector<int> heard;
        QObject::connect(&end, &EndRequest::requested, [&](int n) { heard.push_back(n); });
        ASSERT_EQ(::raise(number), 0);
        EXPECT_TRUE(WaitFor([&] { return !heard.empty(); }, 5000)) << number;
        EXPECT_EQ(heard, std::vector<int>{number});
        EXPECT_TRUE(DefaultActionFor(number)) << number;
    }
    // Once the object is gone nothing of it is left behind.
    EXPECT_TRUE(DefaultActionFor(SIGTERM));
}

} // namespace
