#pragma once
// A test CA and a server certificate it signed, for TLS servers on loopback: made once per test
// process with the openssl tool in a temporary folder that goes away at exit.
//
// The server certificate names DNS:localhost, IP:127.0.0.1 and IP:::1, so a client connecting to the
// address verifies without any name look-up; any other name fails verification.

#include <string>

class TestCertificates {
public:
    // The process-wide set; throws naming the package when openssl is missing.
    static const TestCertificates& shared();

    std::string caPath;      // PEM of the CA a client trusts
    std::string certPath;    // server certificate (PEM)
    std::string keyPath;     // its private key (PEM, mode 0600)
    std::string dhPath;      // fixed DH group (RFC 7919 ffdhe2048), so servers need not make one
    std::string otherCaPath; // a second CA that signed nothing here: trusting only it must fail

    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

private:
    TestCertificates();
    std::string dir_;
};
