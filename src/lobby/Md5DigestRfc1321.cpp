// MD5 as RFC 1321 gives it. A crypto library would be loaded at start for the sake of a checksum the
// lobby takes only when a game is hosted or joined; it costs every idle window megabytes of memory and
// its start-up time. TLS, when a connection asks for it, loads its own.
#include "lobby/Md5Digest.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr std::uint32_t Rotate(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

std::uint32_t LittleEndian(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

struct Md5Digest::State {
    std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    unsigned char block[64] = {};
    std::size_t filled = 0;   // bytes waiting in block
    std::uint64_t length = 0; // bytes fed in all

    void compress(const unsigned char* data)
    {
        std::uint32_t m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = LittleEndian(data + 4 * i);
        std::uint32_t v[4] = {h[0], h[1], h[2], h[3]};
        // The 64 steps unrolled, each with its own constants: the loop's branches cost a third.
        [&]<int... I>(std::integer_sequence<int, I...>)
        {
            (step<I>(v, m), ...);
        }
        (std::make_integer_sequence<int, 64>());
        for (int i = 0; i < 4; ++i)
            h[i] += v[i];
    }

    // Step i works on a, b, c, d as v[(64 - i) % 4], v[(65 - i) % 4] ...: the variables turn round
    // instead of being moved.
    template <int I> static void step(std::uint32_t* v, const std::uint32_t* m)
    {
        constexpr int round = I / 16;
        std::uint32_t& a = v[(64 - I) % 4];
        const std::uint32_t b = v[(65 - I) % 4], c = v[(66 - I) % 4], d = v[(67 - I) % 4];
        std::uint32_t f;
        int word;
        if constexpr (round == 0) {
            f = d ^ (b & (c ^ d));
            word = I;
        } else if constexpr (round == 1) {
            f = c ^ (d & (b ^ c));
            word = (5 * I + 1) % 16;
        } else if constexpr (round == 2) {
            f = b ^ c ^ d;
            word = (3 * I + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            word = (7 * I) % 16;
        }
        a = b + Rotate(a + f + kSine[I] + m[word], kShift[round][I % 4]);
    }
};

Md5Digest::Md5Digest() : state_(std::make_unique<State>()) {}

Md5Digest::~Md5Digest() = default;

void Md5Digest::update(const void* data, std::size_t size)
{
    if (size == 0) return; // an empty piece may come without data at all
    State& s = *state_;
    const auto* p = static_cast<const unsigned char*>(data);
    s.length += size;
    if (s.filled > 0) {
        const std::size_t take = std::min(size, sizeof s.block - s.filled);
        std::memcpy(s.block + s.filled, p, take);
        s.filled += take;
        p += take;
        size -= take;
        if (s.filled < sizeof s.block) return;
        s.compress(s.block);
        s.filled = 0;
    }
    for (; size >= sizeof s.block; p += sizeof s.block, size -= sizeof s.block)
        s.compress(p);
    if (size > 0) std::memcpy(s.block, p, size);
    s.filled = size;
}

std::array<unsigned char, 16> Md5Digest::finish()
{
    State& s = *state_;
    const std::uint64_t bits = s.length * 8;
    // A one bit, zeros up to 56 bytes of the last block, then the length in bits, little-endian.
    unsigned char pad[72] = {0x80};
    const std::size_t zeros = (s.filled < 56 ? 56 : 120) - s.filled;
    for (int i = 0; i < 8; ++i)
        pad[zeros + std::size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
    update(pad, zeros + 8);
    std::array<unsigned char, 16> out;
    for (int i = 0; i < 16; ++i)
        out[std::size_t(i)] = static_cast<unsigned char>(s.h[i / 4] >> (8 * (i % 4)));
    return out;
}
