// ngircd with TLS and a CA made by the test: a client that trusts the CA registers; one that trusts
// something else, or checks another name, is refused during the handshake with the reason.
#include "support/TestCertificates.h"
#include "support/TestIrcServer.h"
#include "support/TestLineClient.h"

#include <gtest/gtest.h>

namespace {
TestIrcServerOptions withTls()
{
    TestIrcServerOptions o;
    o.tls = true;
    return o;
}

QList<QSslCertificate> caFrom(const std::string& path)
{
    return QSslCertificate::fromPath(QString::fromStdString(path));
}
} // namespace

TEST(TlsServer, TheTestCaVerifiesAndTheClientRegisters)
{
    TestIrcServer server(withTls());
    ASSERT_NE(server.tlsPort(), 0);
    TestLineClient client(server.tlsPort(), TestLineClientTls{caFrom(TestCertificates::shared().caPath), {}});
    ASSERT_TRUE(client.waitReady()) << client.errorText().toStdString()
                                    << client.sslErrors().join("; ").toStdString();
    EXPECT_TRUE(client.sslErrors().isEmpty());
    EXPECT_EQ(client.socket().sessionProtocol(), QSsl::TlsV1_3);
    ASSERT_TRUE(client.registerAs("alice")) << client.dump().toStdString() << server.log();
    EXPECT_TRUE(client.hasLine(" 001 alice "));

    // The plain port of the same server still takes clients.
    TestLineClient plain(server.port());
    EXPECT_TRUE(plain.registerAs("bob")) << plain.dump().toStdString();
}

struct RefusedCase {
    const char* what;
    bool trustOtherCa;      // trust a CA that signed nothing here, instead of the system's CAs
    const char* verifyName; // the name the client expects; empty: the address itself
    const char* sslError;   // part of Qt's text for the failure
};

class TlsRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TlsRefused, HandshakeFailsWithTheReason)
{
    const RefusedCase& c = GetParam();
    TestIrcServer server(withTls());
    TestLineClientTls tls;
    // An empty list would fall back to the system's CAs, which is the "unknown CA" case too.
    if (c.trustOtherCa)
        tls.caCertificates = caFrom(TestCertificates::shared().otherCaPath);
    else if (*c.verifyName != 0)
        tls.caCertificates = caFrom(TestCertificates::shared().caPath);
    tls.verifyName = c.verifyName;
    TestLineClient client(server.tlsPort(), tls);
    EXPECT_FALSE(client.waitReady()) << c.what;
    EXPECT_FALSE(client.socket().isEncrypted());
    EXPECT_TRUE(client.sslErrors().join("\n").contains(c.sslError))
        << c.what << ": " << client.sslErrors().join("; ").toStdString() << " / "
        << client.errorText().toStdString();
    EXPECT_TRUE(client.lines().isEmpty()) << client.dump().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Verification, TlsRefused,
    ::testing::Values(
        RefusedCase{"system CAs only", false, "",
                    "The issuer certificate of a locally looked up certificate could not be found"},
        RefusedCase{"another CA", true, "",
                    "The issuer certificate of a locally looked up certificate could not be found"},
        RefusedCase{"wrong host name", false, "irc.example.test",
                    "The host name did not match any of the valid hosts for this certificate"}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(TlsServer, ARestartedServerTakesTlsOnTheSamePortAgain)
{
    TestIrcServer server(withTls());
    const std::uint16_t tlsPort = server.tlsPort();
    server.stop();
    server.restart();
    ASSERT_EQ(server.tlsPort(), tlsPort);
    TestLineClient client(tlsPort, TestLineClientTls{caFrom(TestCertificates::shared().caPath), {}});
    ASSERT_TRUE(client.waitReady()) << client.errorText().toStdString() << server.log();
    EXPECT_TRUE(client.registerAs("alice")) << client.dump().toStdString();
}
