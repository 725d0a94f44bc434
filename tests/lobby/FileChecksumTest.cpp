/*
 * Checks the MD5 sums of files and the digest class by itself. The file tests write a known byte
 * pattern into a folder of their own and compare FileChecksum's upper-case hex with fixed digests,
 * or expect a runtime_error whose text holds the path. The digest tests feed messages to Md5Digest
 * with update and then call finish, whose 16 bytes hex turns into lower-case text. On Windows,
 * further tests hold a second handle on the file to see which sharing the sum tolerates.
 */
#include "lobby/Globals.h"
#include "lobby/Md5Digest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

class FileChecksumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps test runs at the same time out of each other's folders.
        dir_ = fs::temp_directory_path() / ("kestrune-checksum-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The file's name is UTF-8, as the windows hand it over; so is the path returned.
    std::string makeFile(const std::string& name, std::size_t size)
    {
        // Going through u8string makes the path read the name as UTF-8 on every platform; from a
        // plain string, Windows would use its code page.
        const fs::path path = dir_ / fs::path(std::u8string(name.begin(), name.end()));
        std::ofstream out(path, std::ios::binary);
        // A period of 251 does not line up with power-of-two block sizes, so a block read twice or
        // in the wrong place would show in the sum.
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i % 251));
        // The stream closes when the function returns, so the file is complete before the caller
        // sums it.
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

    fs::path dir_;
};

struct DigestCase {
    std::size_t size;
    const char* digest;
};

// Digests of the bytes 0, 1, ..., 250, 0, 1, ... (as md5sum gives them, in upper case).
const DigestCase kDigests[] = {
    {0, "D41D8CD98F00B204E9800998ECF8427E"},
    {1, "93B885ADFE0DA089CDF634904FD59F71"},
    {102400, "1A0F81547E5BA2E9C4A4B94A74731993"},
    {102401, "D6C6BA187CF30969F5F381474486488E"},
};

TEST_F(FileChecksumTest, WholeContentInUpperCaseHex)
{
    for (const auto& c : kDigests) {
        // 102400 is 100 × 1024 bytes; 102401 adds one byte, which leaves a short last read for any
        // buffer of a power-of-two size above one.
        const std::string path = makeFile("f" + std::to_string(c.size), c.size);
        EXPECT_EQ(FileChecksum(path), c.digest) << c.size;
    }
}

TEST_F(FileChecksumTest, ErrorsNameThePath)
{
    const std::string missing = (dir_ / "no such.wad").string();
    const std::string folder = dir_.string();
    // A folder exists and yet has no content to sum, so it must fail just as a missing file does.
    for (const std::string& path : {missing, folder}) {
        try {
            FileChecksum(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST_F(FileChecksumTest, NamesBeyondAsciiAreFound)
{
    // The name holds a two-byte and a three-byte UTF-8 character. Its single byte is 0, hence the
    // digest listed for size 1.
    const std::string path = makeFile("Z\xC3\xBCrich \xE2\x98\x85.wad", 1);
    EXPECT_EQ(FileChecksum(path), "93B885ADFE0DA089CDF634904FD59F71");
}

// The test suite of RFC 1321, appendix A.5.
struct VectorCase {
    std::string_view message;
    const char* digest;
};
const VectorCase kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

std::string hex(const std::array<unsigned char, 16>& digest)
{
    std::string text;
    for (const unsigned char byte : digest) {
        // The high half of the byte comes first: 0xd4 gives 'd' (13), then '4'.
        text += "0123456789abcdef"[byte >> 4];
        text += "0123456789abcdef"[byte & 0x0F];
    }
    return text;
}

TEST(Md5Digest, Rfc1321VectorsWholeAndInPieces)
{
    // The 62-letter message leaves no room in its 64-byte block for MD5's padding and length, and
    // the 80-digit one is itself longer than a block.
    for (const auto& c : kRfc1321) {
        Md5Digest whole;
        whole.update(c.message.data(), c.message.size());
        EXPECT_EQ(hex(whole.finish()), c.digest) << c.message;

        // One byte at a time, with empty pieces between: the pieces must join up exactly.
        Md5Digest pieces;
        for (const char byte : c.message) {
            pieces.update(&byte, 1);
            pieces.update(nullptr, 0);
        }
        EXPECT_EQ(hex(pieces.finish()), c.digest) << c.message;
    }
}

#ifdef _WIN32

// Windows shares files by open mode: a sum is taken with the file shared for reading only.
class OtherHandle {
public:
    OtherHandle(const std::string& path, DWORD access, DWORD share)
    {
        const std::wstring wide = fs::path(std::u8string(path.begin(), path.end())).wstring();
        handle_ = CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // Must run before TearDown, since Windows does not delete a file while a handle without delete
    // sharing is open. As a local of the test body, the object is gone by then.
    ~OtherHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

TEST_F(FileChecksumTest, FileOpenForWritingElsewhereIsRefusedNamingIt)
{
    const std::string path = makeFile("being copied.wad", 102401);
    // This handle lets others read and write, so the refusal comes from the sum's own open, which
    // does not share the file with a writer.
    OtherHandle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.open());
    try {
        FileChecksum(path);
        ADD_FAILURE() << "no error for a file open for writing";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

TEST_F(FileChecksumTest, OtherReadersDoNotStopTheSum)
{
    const std::string path = makeFile("shared.wad", 102401);
    OtherHandle reader(path, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(FileChecksum(path), "D6C6BA187CF30969F5F381474486488E");
}

TEST_F(FileChecksumTest, NameThatIsNotUtf8IsAnErrorNamingIt)
{
    // The byte 0xFF never occurs in UTF-8, so the name cannot be converted, and the error must
    // still carry the bytes as given.
    const std::string path = (dir_ / "x").string() + "\xFF.wad";
    try {
        FileChecksum(path);
        ADD_FAILURE() << "no error for " << path;
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

#endif

} // namespace
