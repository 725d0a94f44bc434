/*
 * Checks ShortPath on real files and folders in a scratch directory. The fixture makes names with
 * blanks, a long name and a non-ASCII one before each test and removes them afterwards. The
 * missing-path test runs on any platform. Elsewhere than on Windows an existing path must come
 * back unchanged, while on Windows it must come back in 8.3 form and still name the same file.
 */
#include "platform/ShortPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Paths go in and come out as UTF-8 text, as the windows hand them over.
std::string text(const fs::path& path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// Goes through char8_t because on Windows a path built from plain char text is read in the ANSI
// code page, which would garble the bytes of the ü.
fs::path fromText(const std::string& path)
{
    return fs::path(std::u8string(path.begin(), path.end()));
}

class ShortPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps test runs that overlap out of each other's directory.
        dir_ = fs::temp_directory_path() / ("kestrune-shortpath-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "My WADs");
        std::ofstream(dir_ / "My WADs" / "av.wad") << "x";
        std::ofstream(dir_ / "My WADs" / "Long Deathmatch Name.wad") << "x";
        fs::create_directories(dir_ / fromText("Z\xC3\xBCrich Maps"));
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
};

TEST_F(ShortPathTest, MissingPathsAreEmpty)
{
    const std::string folder = text(dir_ / "My WADs");
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    // The middle case joins two paths with a semicolon: it must count as one name that does not
    // exist, not as a list with an existing folder in it.
    for (const std::string& path :
         {folder + sep + "missing.wad", folder + sep + "a;" + folder, std::string()})
        EXPECT_EQ(ShortPath(path), "") << path;
}

#ifndef _WIN32

TEST_F(ShortPathTest, ExistingPathsStayAsTheyAre)
{
    const std::string folder = text(dir_ / "My WADs");
    for (const std::string& path :
         {folder, folder + "/", folder + "/av.wad", folder + "/Long Deathmatch Name.wad",
          text(dir_ / fromText("Z\xC3\xBCrich Maps"))})
        EXPECT_EQ(ShortPath(path), path);
}

#else

// The 8.3 rule for one name: up to eight characters, a dot and up to three, no blanks, ASCII only.
bool fitsEightDotThree(const std::string& name)
{
    const auto dot = name.find('.');
    const std::string stem = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // "a.b.c" splits into "a" and "b.c": three characters pass the length test, so the second dot
    // needs a test of its own.
    if (stem.empty() || stem.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
    for (const unsigned char c : name)
        if (c == ' ' || c >= 0x80) return false;
    return true;
}

TEST_F(ShortPathTest, ExistingPathsGetTheShortFormOfTheSameFile)
{
    const fs::path paths[] = {dir_ / "My WADs", dir_ / "My WADs" / "av.wad",
                              dir_ / "My WADs" / "Long Deathmatch Name.wad",
                              dir_ / fromText("Z\xC3\xBCrich Maps")};
    for (const fs::path& path : paths) {
        const std::string shortForm = ShortPath(text(path));
        ASSERT_FALSE(shortForm.empty()) << text(path);
        const fs::path result = fromText(shortForm);
        EXPECT_TRUE(fs::equivalent(result, path)) << shortForm;
        EXPECT_TRUE(fitsEightDotThree(text(result.filename()))) << shortForm;
        // For the two folders the parent is dir_ itself, so its long name must be shortened too.
        EXPECT_TRUE(fitsEightDotThree(text(result.parent_path().filename()))) << shortForm;
    }
    // A name that is 8.3 already keeps its spelling.
    EXPECT_EQ(fromText(ShortPath(text(paths[1]))).filename(), "av.wad");
}

TEST_F(ShortPathTest, TextThatIsNotUtf8NamesNoFile)
{
    EXPECT_EQ(ShortPath(text(dir_) + "\\\xFF\xFE.wad"), "");
}

#endif

} // namespace
