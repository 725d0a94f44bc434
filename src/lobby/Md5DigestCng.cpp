#include "lobby/Md5Digest.h"

// bcrypt.h needs the types of windows.h, so the order stays.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void fail(const char* what, NTSTATUS status)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    throw std::runtime_error(std::string(what) + " (status " + code + ")");
}

// The provider is opened once for the program's life: opening it is far dearer than one hash, and
// one handle may serve any number of hashes on any thread.
BCRYPT_ALG_HANDLE md5Provider()
{
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        const NTSTATUS status = BCryptOpenAlgorithmProvider(&handle, BCRYPT_MD5_ALGORITHM, nullptr, 0);
        if (!BCRYPT_SUCCESS(status)) fail("MD5 is not available", status);
        return handle;
    }();
    return provider;
}

} // namespace

struct Md5Digest::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State()
    {
        if (hash) BCryptDestroyHash(hash);
    }
};

Md5Digest::Md5Digest() : state_(std::make_unique<State>())
{
    // No buffer given: the system keeps the hash object itself (Windows 7 and later).
    const NTSTATUS status = BCryptCreateHash(md5Provider(), &state_->hash, nullptr, 0, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) fail("MD5 is not available", status);
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::update(const void* data, std::size_t size)
{
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        // BCryptHashData counts in ULONG, 32 bits even on 64-bit Windows.
        const ULONG piece =
            static_cast<ULONG>(std::min<std::size_t>(size, std::numeric_limits<ULONG>::max()));
        const NTSTATUS status = BCryptHashData(state_->hash, bytes, piece, 0);
        if (!BCRYPT_SUCCESS(status)) fail("MD5 update failed", status);
        bytes += piece;
        size -= piece;
    }
}

std::array<unsigned char, 16> Md5Digest::finish()
{
    std::array<unsigned char, 16> out{};
    const NTSTATUS status = BCryptFinishHash(state_->hash, out.data(), static_cast<ULONG>(out.size()), 0);
    if (!BCRYPT_SUCCESS(status)) fail("MD5 could not be completed", status);
    return out;
}
