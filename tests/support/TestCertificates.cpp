/*
 * Runs the openssl tool step by step in a fresh temporary folder, where later steps read what
 * earlier ones wrote: the first CA's key and certificate must exist before the server request can
 * be signed. The second CA signs nothing. The public paths are filled in after every openssl step
 * has succeeded, and the folder lives as long as the one shared object.
 */
#include "support/TestCertificates.h"

#include "support/TestProcess.h"

#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace {
constexpr const char* kOpenssl = "/usr/bin/openssl";

// Throws with the tool's output on a non-zero exit. The message names the openssl subcommand,
// argv[1], so argv needs at least two entries.
void run(const std::vector<std::string>& argv, const std::string& dir)
{
    std::string out;
    if (testsupport::runToEnd(argv, out, dir) != 0)
        throw std::runtime_error("TestCertificates: " + argv.at(1) + " failed:\n" + out);
}

// File names are relative to dir, so stem "ca" gives ca.key and ca.pem there. The key is written
// without a passphrase, so signing never stops at a prompt.
void makeCa(const std::string& dir, const std::string& stem, const std::string& cn)
{
    run({kOpenssl,
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:prime256v1",
         "-nodes",
         "-keyout",
         stem + ".key",
         "-out",
         stem + ".pem",
         "-days",
         "30",
         "-subj",
         "/CN=" + cn,
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"},
        dir);
}
} // namespace

const TestCertificates& TestCertificates::shared()
{
    // Built on the first call, with concurrent callers waiting for it. If the constructor throws,
    // the next call tries again.
    static const TestCertificates certificates;
    return certificates;
}

TestCertificates::TestCertificates()
{
    testsupport::requireProgram(kOpenssl, "openssl");
    dir_ = testsupport::makeTempDir("certs");
    try {
        makeCa(dir_, "ca", "Kestrune Test CA");
        makeCa(dir_, "other-ca", "Kestrune Other CA");
        run({kOpenssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"},
            dir_);
        // The names and usage are added at signing time: x509 -req reads them from this file, not
        // from the request made above.
        testsupport::writeFile(dir_ + "/ext.cnf", "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n"
                                                  "extendedKeyUsage=serverAuth\n");
        run({kOpenssl, "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-days", "30", "-extfile", "ext.cnf", "-out", "server.pem"},
            dir_);
        run({kOpenssl, "genpkey", "-genparam", "-algorithm", "DH", "-pkeyopt", "group:ffdhe2048", "-out",
             "dh.pem"},
            dir_);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the folder is removed
        // here. The error_code form keeps a failed removal from replacing the exception being
        // passed on.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        throw;
    }
    caPath = dir_ + "/ca.pem";
    otherCaPath = dir_ + "/other-ca.pem";
    certPath = dir_ + "/server.pem";
    keyPath = dir_ + "/server.key";
    dhPath = dir_ + "/dh.pem";
    // Servers read the key before they drop root; others in the folder only need the public parts.
    ::chmod(keyPath.c_str(), 0600);
    for (const auto* p : {&caPath, &certPath, &dhPath})
        ::chmod(p->c_str(), 0644);
}

TestCertificates::~TestCertificates()
{
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}
