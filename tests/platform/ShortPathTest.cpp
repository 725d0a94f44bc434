#include "platform/ShortPath.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace {

TEST(ShortPath, ExistingPathsStayAndMissingOnesAreEmpty)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/My WADs";
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/av.wad";
    std::ofstream(file) << "x";
    EXPECT_EQ(ShortPath(folder), folder);
    EXPECT_EQ(ShortPath(folder + "/"), folder + "/");
    EXPECT_EQ(ShortPath(file), file);
    EXPECT_EQ(ShortPath(folder + "/missing.wad"), "");
    EXPECT_EQ(ShortPath(folder + "/a;" + folder), "");
    EXPECT_EQ(ShortPath(""), "");
}

} // namespace
