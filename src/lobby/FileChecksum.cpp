#include "lobby/Globals.h"

#include <openssl/evp.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t BlockSize = 102400;

std::filesystem::path nativePath(const std::string& path)
{
#ifdef _WIN32
    // Paths arrive as UTF-8 from the windows; the narrow API would read them as ANSI.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
#else
    return std::filesystem::path(path);
#endif
}

[[noreturn]] void fail(const std::string& path, const std::string& why)
{
    throw std::runtime_error("Cannot open file \"" + path + "\": " + why);
}

struct DigestContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

std::string FileChecksum(const std::string& path)
{
    const std::filesystem::path file = nativePath(path);
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec) fail(path, ec.message());
    if (!std::filesystem::is_regular_file(status)) fail(path, "not a regular file");

    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(file, std::ios::binary);
    if (!in) fail(path, std::generic_category().message(errno));

    std::unique_ptr<EVP_MD_CTX, DigestContextFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available for \"" + path + "\"");

    std::vector<char> block(BlockSize);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = in.gcount();
        if (got > 0) EVP_DigestUpdate(ctx.get(), block.data(), static_cast<std::size_t>(got));
    }
    if (in.bad()) throw std::runtime_error("Cannot read file \"" + path + "\"");

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);

    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int k = 0; k < length; ++k) {
        text += Hex[digest[k] >> 4];
        text += Hex[digest[k] & 0x0F];
    }
    return text;
}
