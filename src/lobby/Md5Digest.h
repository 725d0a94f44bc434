#pragma once
// MD5 (RFC 1321) of data fed in pieces. On Windows the system's own CNG provider computes it; elsewhere
// our own code does, so no build loads a crypto library for it.

#include <array>
#include <cstddef>
#include <memory>

class Md5Digest {
public:
    // Throws std::runtime_error when the system offers no MD5.
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;

    void update(const void* data, std::size_t size);
    // The digest of everything fed so far; the object takes no more data afterwards.
    std::array<unsigned char, 16> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};
