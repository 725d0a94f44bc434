/*
 * Runs the settings file class against real files and compares the bytes left on disk. A test puts
 * down a starting text, or only names a file that does not exist yet, edits it through
 * PrivateProfile and reads it back raw, past the class itself. Names are matched without regard to
 * case, while the spelling, spacing and line ends already in the file have to survive. The last
 * test covers the cleanup of temporary files that interrupted writes leave beside the settings
 * file.
 */
#include "platform/PrivateProfile.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so each has an empty folder of its own and no
// test sees another's files.
class PrivateProfileTest : public ::testing::Test {
protected:
    // Only makes the name and creates nothing, which the tests of a first write rely on.
    std::string path(const std::string& name) const
    {
        return (fs::path(dir_.path().toStdString()) / name).string();
    }

    // Binary mode keeps "\r\n" and "\n" exactly as given on every system. The stream closes at the
    // end of its statement, so the text is on disk before the path is returned.
    std::string put(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    // Also binary, so that line ends can be compared. A missing file and an empty one both give
    // "", so a test that cares about the difference has to ask exists().
    static std::string contents(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Its destructor deletes the folder with everything in it.
    QTemporaryDir dir_;
};

TEST_F(PrivateProfileTest, AWriteKeepsEveryOtherByte)
{
    // The last line has no line end on purpose: the key added to [Main] must first finish that
    // line, then follow it with the file's own "\r\n".
    const std::string before = "; written on Windows\r\n"
                               "[Player_Information]\r\n"
                               "Nickname=bob\r\n"
                               "Unknown_Key = kept  as is \r\n"
                               "\r\n"
                               "[GetWAD]\r\n"
                               "proxy=host:8080\r\n"
                               "odd line without equals\r\n"
                               "[Main]\r\n"
                               "Server=1";
    PrivateProfile ini(put("Kestrune.ini", before));
    // Found in spite of the different case, and the line keeps the file's spelling:
    // "Nickname=alice", not "NICKNAME=alice".
    ini.writeString("player_information", "NICKNAME", "alice");
    ini.writeInteger("Main", "Server", 3);
    ini.writeBool("Main", "MinToTray", true);
    EXPECT_EQ(contents(ini.fileName()), "; written on Windows\r\n"
                                        "[Player_Information]\r\n"
                                        "Nickname=alice\r\n"
                                        "Unknown_Key = kept  as is \r\n"
                                        "\r\n"
                                        "[GetWAD]\r\n"
                                        "proxy=host:8080\r\n"
                                        "odd line without equals\r\n"
                                        "[Main]\r\n"
                                        "Server=3\r\n"
                                        "MinToTray=1\r\n");
    EXPECT_EQ(ini.readString("getwad", "PROXY"), "host:8080");
    // Reading trims the spaces around the value but not the two inside it; the line in the file
    // keeps them all.
    EXPECT_EQ(ini.readString("Player_Information", "Unknown_Key"), "kept  as is");
}

TEST_F(PrivateProfileTest, ReadsTypedValuesAndDefaults)
{
    PrivateProfile ini(
        put("a.ini", "[Main]\r\nHex=$1F\r\nDec=-12\r\nBad=12x\r\nOn=1\r\nOff=0\r\nTwo=2\r\nWord=yes\r\n"));
    // The dollar sign marks hexadecimal: 1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(ini.readInteger("main", "hex", 0), 31);
    EXPECT_EQ(ini.readInteger("Main", "Dec", 0), -12);
    // "12x" is refused as a whole and gives the default 7; the leading 12 is not used.
    EXPECT_EQ(ini.readInteger("Main", "Bad", 7), 7);
    EXPECT_EQ(ini.readInteger("Main", "Missing", 9), 9);
    EXPECT_TRUE(ini.readBool("Main", "On", false));
    EXPECT_FALSE(ini.readBool("Main", "Off", true));
    // The default passed is false, so true can only come from the 2: a number need not be 1 to
    // count as true.
    EXPECT_TRUE(ini.readBool("Main", "Two", false));
    EXPECT_TRUE(ini.readBool("Main", "Word", true));
    EXPECT_FALSE(ini.readBool("Main", "Missing", false));
    EXPECT_EQ(ini.readString("Main", "Missing", "dflt"), "dflt");
    EXPECT_TRUE(ini.valueExists("MAIN", "word"));
    EXPECT_FALSE(ini.valueExists("Main", "Missing"));
}

TEST_F(PrivateProfileTest, ReadsAtMost2047Characters)
{
    PrivateProfile ini(path("long.ini"));
    // 2050 characters. Reading stops after 2047 and loses "bcd", but the file holds the whole
    // value, so the limit belongs to reading and not to writing.
    const std::string value = std::string(2047, 'a') + "bcd";
    ini.writeString("S", "K", value);
    EXPECT_EQ(ini.readString("S", "K"), value.substr(0, 2047));
    EXPECT_NE(contents(ini.fileName()).find(value), std::string::npos);
}

TEST_F(PrivateProfileTest, FirstWriteCreatesTheFile)
{
    PrivateProfile ini(path("new.krc"));
    EXPECT_FALSE(ini.exists());
    // Reading a file that does not exist is no error and gives the default.
    EXPECT_EQ(ini.readString("Base Config", "IP Address", "none"), "none");
    ini.writeString("Base Config", "IP Address", "");
    ini.writeString("Game Config", "Map Number", "01");
    // Written last, yet it goes to the end of its own section, ahead of [Game Config].
    ini.writeString("Base Config", "Port Number", "2342");
    EXPECT_TRUE(ini.exists());
    // A new file has the system's line ends, as the Windows functions write them.
#ifdef _WIN32
    EXPECT_EQ(contents(ini.fileName()),
              "[Base Config]\r\nIP Address=\r\nPort Number=2342\r\n[Game Config]\r\nMap Number=01\r\n");
#else
    EXPECT_EQ(contents(ini.fileName()),
              "[Base Config]\nIP Address=\nPort Number=2342\n[Game Config]\nMap Number=01\n");
#endif
    // A key that is present but empty gives "", not the default.
    EXPECT_EQ(ini.readString("Base Config", "IP Address", "none"), "");
}

TEST_F(PrivateProfileTest, EachWriteReplacesTheFileWhole)
{
    PrivateProfile ini(put("k.ini", "[S]\nA=1\n"));
    // A second name for the old file keeps the old bytes: the new text went to a new file.
    fs::create_hard_link(ini.fileName(), path("old-link"));
    ini.writeString("S", "A", "2");
    EXPECT_EQ(contents(path("old-link")), "[S]\nA=1\n");
    EXPECT_EQ(contents(ini.fileName()), "[S]\nA=2\n");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path().toStdString()))
        ++entries;
    // The file and its hard link make two; a third entry would be a leftover of the write.
    EXPECT_EQ(entries, 2u) << "a temporary file was left behind";
}

TEST_F(PrivateProfileTest, RefusedWritesNameTheFile)
{
    // A plain file cannot hold another file, so this path fails for every account, even one that
    // ignores permissions.
    const std::string blocker = put("plain-file", "x");
    const std::string inside = blocker + "/Kestrune.ini";
    PrivateProfile cannot(inside);
    PrivateProfile ok(path("ok.ini"));
    struct Attempt {
        // A reference, so both refused attempts on "ok.ini" act on the same object and the check
        // after the loop covers them together.
        PrivateProfile& ini;
        std::string section, key, value;
    };
    const Attempt attempts[] = {
        {cannot, "S", "K", "v"},
        {ok, "S", "K", "two\nlines"},
        {ok, "S", "K=", "v"},
    };
    for (const auto& a : attempts) {
        try {
            a.ini.writeString(a.section, a.key, a.value);
            ADD_FAILURE() << "no error for " << a.ini.fileName() << " " << a.key;
        } catch (const std::runtime_error& e) {
            // The caller gets the same message whether the disk or the text itself was the reason.
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + a.ini.fileName());
        }
    }
    EXPECT_FALSE(ok.exists());
}

// Several keys go in one write, as key by key would leave them; a key that cannot be stored stops
// there, with those before it written and the error of a single write.
TEST_F(PrivateProfileTest, SeveralKeysInOneWriteStopAtARefusedOne)
{
    PrivateProfile together(put("together.ini", "[S]\nA=1\n"));
    PrivateProfile oneByOne(put("one.ini", "[S]\nA=1\n"));
    together.writeStrings({{"S", "A", "2"}, {"T", "B", "x"}, {"S", "C", "3"}});
    oneByOne.writeString("S", "A", "2");
    oneByOne.writeString("T", "B", "x");
    oneByOne.writeString("S", "C", "3");
    EXPECT_EQ(contents(together.fileName()), contents(oneByOne.fileName()));

    PrivateProfile stopped(put("stopped.ini", "[S]\nA=1\n"));
    try {
        stopped.writeStrings({{"S", "A", "2"}, {"S", "B", "two\nlines"}, {"S", "C", "3"}});
        ADD_FAILURE() << "no error for a value of two lines";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + stopped.fileName());
    }
    // The error does not mean that nothing changed: A was written before the refused B, and C
    // after it was not.
    EXPECT_EQ(contents(stopped.fileName()), "[S]\nA=2\n");
}

TEST_F(PrivateProfileTest, SectionsKeysAndDeletion)
{
    PrivateProfile ini(
        put("d.krc", "[Game Config]\r\nPWAD Count=2\r\nPWAD=a.wad\r\nPWAD1=b.wad\r\n[Other]\r\nx=1\r\n"));
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"Game Config", "Other"}));
    EXPECT_EQ(ini.readSection("game config"), (std::vector<std::string>{"PWAD Count", "PWAD", "PWAD1"}));
    // Keys match by whole name, so removing "pwad1" leaves both "PWAD" and "PWAD Count".
    ini.deleteKey("Game Config", "pwad1");
    ini.eraseSection("OTHER");
    EXPECT_EQ(contents(ini.fileName()), "[Game Config]\r\nPWAD Count=2\r\nPWAD=a.wad\r\n");
}

} // namespace

namespace {

// A file goes only if its name is the settings file's name, a dot and six letters or digits, and
// it is also old enough. "fresh1" has a fitting name and is kept by its age alone; the other files
// that stay are old and kept by their names.
TEST(RemoveStaleWriteFiles, RemovesOnlyOurOwnOldTemporaryFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto make = [&](const QString& name, bool old) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Must come before the time is set: a byte still in the buffer would be written on closing
        // and make the file new again.
        f.flush();
        if (old) {
            EXPECT_TRUE(
                f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
    };
    make(QStringLiteral("Kestrune.ini"), true);
    make(QStringLiteral("Kestrune.ini.Ab3xYz"), true);  // an interrupted write: goes
    make(QStringLiteral("Kestrune.ini.q9Q9q9"), true);  // goes
    make(QStringLiteral("Kestrune.ini.fresh1"), false); // maybe being written right now: stays
    make(QStringLiteral("Kestrune.ini.Ab3xY"), true);   // not our naming: stays
    make(QStringLiteral("Kestrune.ini.Ab3xYzQ"), true); // stays
    make(QStringLiteral("Kestrune.ini.bak"), true);     // stays
    make(QStringLiteral("Kestrune.ini.ab-xyz"), true);  // stays
    make(QStringLiteral("Other.ini.Ab3xYz"), true);     // another file's: stays
    make(QStringLiteral("host.krc.Ab3xYz"), true);      // stays
    EXPECT_EQ(RemoveStaleWriteFiles(dir.filePath(QStringLiteral("Kestrune.ini")).toStdString()), 2);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    // Plain string order puts capitals before small letters, so "host.krc" comes last whatever
    // order the folder listing used.
    left.sort();
    EXPECT_EQ(left, (QStringList{"Kestrune.ini", "Kestrune.ini.Ab3xY", "Kestrune.ini.Ab3xYzQ",
                                 "Kestrune.ini.ab-xyz", "Kestrune.ini.bak", "Kestrune.ini.fresh1",
                                 "Other.ini.Ab3xYz", "host.krc.Ab3xYz"}));
    // Nothing to do in a folder without the file.
    EXPECT_EQ(RemoveStaleWriteFiles(dir.filePath(QStringLiteral("none/Kestrune.ini")).toStdString()), 0);
}

} // namespace
