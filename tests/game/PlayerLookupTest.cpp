/*
 * Follows a player's profile from the program settings to the message sent to a peer and back,
 * then checks which profile texts become a URL that may be opened. OwnPlayerInfoFrom fills a
 * TPlayerInfo, EncodePlayerInfo and DecodePlayerInfo carry it as command-line-like text, and
 * WebAddressUrl and MailAddressUrl return no value for a text they refuse.
 */
#include "game/PlayerLookup.h"
#include "lobby/PeerMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfileReply, BuiltFromProgConfigAsItStands)
{
    TprogConfig config;
    config.Nickname = "alice";
    // Set so that the comparisons below would show it if it took the nickname's place or got into
    // the message.
    config.AltNick = "alice_";
    config.Location = "Oslo, Norway";
    config.Email = "alice@example.org";
    config.WebURL = "example.org/alice";
    config.OtherInfo = "coop";
    const TPlayerInfo own = OwnPlayerInfoFrom(config);
    EXPECT_EQ(own, (TPlayerInfo{"alice", "example.org/alice", "alice@example.org", "Oslo, Norway", "coop"}));
    // The location is the one value with a blank, and the one in quotes.
    EXPECT_EQ(EncodePlayerInfo(OwnPlayerInfoFrom(config)),
              "-p_info_lookup -p_nick alice -p_location \"Oslo, Norway\" -p_webaddr "
              "example.org/alice -p_emailaddr alice@example.org -p_prefgtyp coop");

    TprogConfig bare;
    bare.Nickname = "bob";
    // Empty fields are left out of the message altogether, and decoding leaves them empty.
    EXPECT_EQ(EncodePlayerInfo(OwnPlayerInfoFrom(bare)), "-p_info_lookup -p_nick bob");
    TPlayerInfo shown;
    DecodePlayerInfo(EncodePlayerInfo(OwnPlayerInfoFrom(bare)), shown);
    EXPECT_EQ(shown, (TPlayerInfo{"bob", "", "", "", ""}));
}

TEST(ProfileAddresses, WebAddressOnlyHttpOrHttps)
{
    struct Case {
        const char* text;
        const char* url; // empty: opens nothing
    };
    // A text without a scheme gets http. In example.org:8080 the part before the colon is a host
    // and must not be taken for a scheme, while javascript: and mailto: must be refused as
    // schemes. Surrounding blanks are trimmed, inner ones refuse the text.
    const Case cases[] = {
        {"example.org", "http://example.org"},
        {"  example.org/page?x=1 ", "http://example.org/page?x=1"},
        {"https://example.org/a", "https://example.org/a"},
        {"HTTP://Example.org", "http://example.org"},
        {"example.org:8080", "http://example.org:8080"},
        {"", ""},
        {"file:///etc/passwd", ""},
        {"ftp://example.org", ""},
        {"javascript:alert(1)", ""},
        {"http://", ""},
        {"exa mple.org", ""},
        {"/usr/bin/xterm", ""},
        {"\\\\server\\share", ""},
        {"mailto:a@example.org", ""},
    };
    for (const Case& c : cases) {
        const auto url = WebAddressUrl(QString::fromUtf8(c.text));
        if (*c.url == '\0') {
            // The streamed message is evaluated only when the check fails, which is when url holds
            // a value to print.
            EXPECT_FALSE(url.has_value()) << c.text << " -> " << url->toString().toStdString();
        } else {
            ASSERT_TRUE(url.has_value()) << c.text;
            EXPECT_EQ(url->toString().toStdString(), c.url) << c.text;
        }
    }
}

TEST(ProfileAddresses, MailAddressOnlyOneMailBox)
{
    struct Case {
        const char* text;
        const char* url;
    };
    // A question mark could add header fields or attachments to the mail, and a comma a second
    // recipient, so both refuse the whole text instead of being cut off.
    const Case cases[] = {
        {"alice@example.org", "mailto:alice@example.org"},
        {"MAILTO:alice.b+doom@mail.example.org", "mailto:alice.b+doom@mail.example.org"},
        {"", ""},
        {"alice", ""},
        {"alice@", ""},
        {"@example.org", ""},
        {"alice@example.org?attach=/etc/passwd", ""},
        {"a@example.org,b@example.org", ""},
        {"a b@example.org", ""},
        {"http://example.org", ""},
        {"a@b@example.org", ""},
        {"/etc/passwd@x", ""},
    };
    for (const Case& c : cases) {
        const auto url = MailAddressUrl(QString::fromUtf8(c.text));
        if (*c.url == '\0') {
            EXPECT_FALSE(url.has_value()) << c.text;
        } else {
            ASSERT_TRUE(url.has_value()) << c.text;
            EXPECT_EQ(url->toString().toStdString(), c.url) << c.text;
            EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
        }
    }
}

} // namespace
