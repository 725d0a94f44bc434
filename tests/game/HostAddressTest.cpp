#include "game/HostAddress.h"

#include <gtest/gtest.h>

namespace {

struct ReplyCase {
    const char* line;
    std::optional<std::string> address;
    std::string prefix; // for the nickname "bob"
};

TEST(UserhostReply, TakesTheAddressAndOurPrefix)
{
    const ReplyCase cases[] = {
        {":irc1.test 302 bob :bob=+~bob@127.0.0.1", "127.0.0.1", "bob!~bob@127.0.0.1"},
        {":irc.example 302 bob :BOB*=-bob@10.0.0.5", "10.0.0.5", "BOB!bob@10.0.0.5"},
        {":srv 302 bob :bob=+bob@host.example.org", "host.example.org", "bob!bob@host.example.org"},
        // Someone else's reply still fills the field, but is not our prefix.
        {":srv 302 bob :alice=+al@192.0.2.1", "192.0.2.1", ""},
        // The server knows no such nickname: no "@", the field stays as it is.
        {":srv 302 bob :", std::nullopt, ""},
        {":srv 302 bob", std::nullopt, ""},
        {":srv 302 bob :bob=+bob@", std::nullopt, ""},
        // Not a 302 reply.
        {":alice!a@h PRIVMSG #Kestrune :302 bob=+x@10.1.1.1", std::nullopt, ""},
        {":srv 303 bob :bob@x", std::nullopt, ""},
        {"PING :302@x", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserhostReplyAddress(c.line), c.address) << c.line;
        EXPECT_EQ(UserhostReplyPrefix(c.line, "bob"), c.prefix) << c.line;
    }
}

} // namespace
