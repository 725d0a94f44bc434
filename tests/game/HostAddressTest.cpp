/*
 * Checks how the host's address is read from an IRC server's 302 (USERHOST) reply, how an address
 * is classed, and which address is offered to the players. The three steps build on each other in
 * use: a reply gives the address the server sees, its class tells who can reach it, and the choice
 * weighs it against the players, the router and the local network. Each test feeds literal values
 * from a table, so no server or network is needed.
 */
#include "game/HostAddress.h"

#include <gtest/gtest.h>

namespace {

struct ReplyCase {
    const char* line;
    // nullopt means the line yields no address, which is different from an empty text.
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
        // Several names asked at once: the first entry's host; our own entry wherever it stands.
        {":srv 302 bob :alice=+al@192.0.2.1 bob=+~b@10.0.0.7 ", "192.0.2.1", "bob!~b@10.0.0.7"},
        {":srv 302 bob :bob=-~b@10.0.0.7 carol*=+c@198.51.100.9", "10.0.0.7", "bob!~b@10.0.0.7"},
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

TEST(UserhostReply, ListsEveryEntryWithAHost)
{
    // Of the four entries two survive: "x=+" has no "@" and "y=+u@" has nothing after it. The star
    // in "op*" marks an operator and is not part of the nickname.
    const auto entries = UserhostReplyEntries(":srv 302 me :me=+~me@127.0.0.1 op*=-o@h.example x=+ y=+u@");
    // Stops the test here on an empty result, since the next line dereferences it.
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, (std::vector<UserhostEntry>{{"me", "~me", "127.0.0.1"}, {"op", "o", "h.example"}}));
    // Another numeric gives no result at all rather than an empty list.
    EXPECT_FALSE(UserhostReplyEntries(":srv 303 me :me"));
}

TEST(ClassifyAddress, LoopbackPrivateOrOutside)
{
    struct Case {
        const char* host;
        AddressKind kind;
    };
    const Case cases[] = {
        {"127.0.0.1", AddressKind::Loopback},     {"127.8.9.10", AddressKind::Loopback},
        {"localhost", AddressKind::Loopback},     {"::1", AddressKind::Loopback},
        {"10.1.2.3", AddressKind::Private},       {"172.16.0.1", AddressKind::Private},
        {"172.31.255.255", AddressKind::Private}, {"172.32.0.1", AddressKind::Outside},
        {"192.168.77.10", AddressKind::Private},  {"169.254.3.4", AddressKind::Private},
        {"100.64.0.1", AddressKind::Private},     {"fd12:3456::1", AddressKind::Private},
        {"fe80::1", AddressKind::Private},        {"198.51.100.1", AddressKind::Outside},
        {"2001:db8::1", AddressKind::Outside},    {"host.example.org", AddressKind::Outside},
        {"256.1.1.1", AddressKind::Outside},      {"10.1.2", AddressKind::Outside},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyAddress(c.host), c.kind) << c.host;
}

TEST(ChooseGameAddress, GivesAnAddressThePlayersCanReach)
{
    struct Case {
        const char* name;
        // The address under which the chat server sees this computer.
        std::string own;
        std::vector<std::string> players;
        // The router's outside address; empty when none is known.
        std::string router;
        std::vector<std::string> lan;
        std::optional<std::string> address;
        // Whether a note to the user is expected; its wording is compared once, after the table.
        bool note;
    };
    // A player outside decides most rows: a private or loopback address of ours is then useless,
    // and the router's address replaces it only if that one is itself an outside address. With
    // players on the local network alone, the LAN address wins even when the router's is known.
    const Case cases[] = {
        {"seen from outside: as the server sees us",
         "203.0.113.5",
         {},
         "",
         {"192.168.1.5"},
         "203.0.113.5",
         false},
        {"a host name likewise", "dsl.example.net", {"198.51.100.7"}, "", {}, "dsl.example.net", false},
        {"the router's outside address beats the server's view",
         "192.168.1.5",
         {"198.51.100.7"},
         "203.0.113.9",
         {"192.168.1.5"},
         "203.0.113.9",
         false},
        {"a private router address is no outside address",
         "192.168.1.5",
         {"198.51.100.7"},
         "10.0.0.1",
         {"192.168.1.5"},
         std::nullopt,
         true},
        {"private while a player is outside: nothing, and why",
         "192.168.1.5",
         {"198.51.100.7"},
         "",
         {"192.168.1.5"},
         std::nullopt,
         true},
        {"loopback while a player is outside",
         "127.0.0.1",
         {"198.51.100.7", "127.0.0.1"},
         "",
         {},
         std::nullopt,
         true},
        {"the server on this computer, players on the network: the LAN address",
         "127.0.0.1",
         {"192.168.1.9"},
         "",
         {"192.168.1.5"},
         "192.168.1.5",
         true},
        {"a LAN game ignores the router",
         "192.168.1.5",
         {"192.168.1.9"},
         "203.0.113.9",
         {"192.168.1.5"},
         "192.168.1.5",
         false},
        {"players behind our own router show our address",
         "203.0.113.5",
         {"203.0.113.5"},
         "",
         {"192.168.1.5"},
         "192.168.1.5",
         true},
        {"everyone on this computer", "127.0.0.1", {"127.0.0.1"}, "", {}, "127.0.0.1", false},
        {"nobody known, server on this computer: the LAN address",
         "127.0.0.1",
         {},
         "",
         {"203.0.113.5", "192.168.1.5"},
         "192.168.1.5",
         true},
        {"nobody known, no network: loopback as it is", "127.0.0.1", {}, "", {}, "127.0.0.1", false},
        {"nobody known, server on the network", "10.0.0.5", {}, "", {"10.0.0.5"}, "10.0.0.5", false},
    };
    for (const auto& c : cases) {
        const AddressAdvice advice = ChooseGameAddress(c.own, c.players, c.router, c.lan);
        EXPECT_EQ(advice.address, c.address) << c.name;
        // The note is independent of the address: it can explain a missing address as well as a
        // replaced one.
        EXPECT_EQ(!advice.note.empty(), c.note) << c.name << ": " << advice.note;
    }
    const AddressAdvice outside = ChooseGameAddress("192.168.1.5", {"198.51.100.7"}, "", {"192.168.1.5"});
    EXPECT_EQ(outside.note, "*** The chat server sees this computer at 192.168.1.5, an address of your local "
                            "network that players outside it cannot reach. Forward UDP port 2342 on your "
                            "router to 192.168.1.5 and put the router's outside address into Hostname/IP "
                            "Address.");
}

} // namespace
