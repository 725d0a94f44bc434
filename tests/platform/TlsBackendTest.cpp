// TLS on Windows goes through Schannel, Windows' own, which trusts the system's certificates: the
// build carries no OpenSSL, so a Qt without the Schannel plugin would have no TLS at all.
#include <QSslConfiguration>
#include <QSslSocket>
#include <gtest/gtest.h>

namespace {

TEST(TlsBackend, SchannelWithTheSystemsCertificates)
{
    EXPECT_TRUE(QSslSocket::supportsSsl());
    EXPECT_EQ(QSslSocket::activeBackend(), QStringLiteral("schannel"))
        << QSslSocket::availableBackends().join(' ').toStdString();
    EXPECT_TRUE(QSslSocket::isProtocolSupported(QSsl::TlsV1_2OrLater));
    EXPECT_FALSE(QSslConfiguration::systemCaCertificates().isEmpty());
}

} // namespace
