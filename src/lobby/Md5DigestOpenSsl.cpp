/*
 * Feeds bytes into one OpenSSL digest context, created by the constructor, advanced by update and
 * closed by finish; State owns it, and a failed call becomes a std::runtime_error.
 */
#include "lobby/Md5Digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

struct Md5Digest::State {
    EVP_MD_CTX* ctx = nullptr;
    ~State() { EVP_MD_CTX_free(ctx); }
};

Md5Digest::Md5Digest() : state_(std::make_unique<State>())
{
    state_->ctx = EVP_MD_CTX_new();
    // state_ is already built, so throwing here still frees the context.
    if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
}

// Defaulted here because unique_ptr needs the complete State.
Md5Digest::~Md5Digest() = default;

void Md5Digest::update(const void* data, std::size_t size)
{
    if (EVP_DigestUpdate(state_->ctx, data, size) != 1) throw std::runtime_error("MD5 update failed");
}

std::array<unsigned char, 16> Md5Digest::finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->ctx, digest, &length) != 1 || length != 16)
        throw std::runtime_error("MD5 could not be completed");
    std::array<unsigned char, 16> out;
    std::copy(digest, digest + 16, out.begin());
    return out;
}
