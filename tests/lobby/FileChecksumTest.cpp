#include "lobby/Globals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

class FileChecksumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("kestrune-checksum-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string makeFile(const std::string& name, std::size_t size)
    {
        const fs::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i % 251));
        return path.string();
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
        const std::string path = makeFile("f" + std::to_string(c.size), c.size);
        EXPECT_EQ(FileChecksum(path), c.digest) << c.size;
    }
}

TEST_F(FileChecksumTest, ErrorsNameThePath)
{
    const std::string missing = (dir_ / "no such.wad").string();
    const std::string folder = dir_.string();
    for (const std::string& path : {missing, folder}) {
        try {
            FileChecksum(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

} // namespace
