// An invitation naming a PWAD the player lacks: the join asks, the real GetWAD library fetches it from
// the loopback idgames stand-in into the first PWAD folder, and the game starts with it. Two main
// windows on a real ngircd.
#include "app/Main.h"
#include "getwad/GetWadHooks.h"
#include "getwad/GetWadLibrary.h"
#include "getwad/IdgamesServer.h"
#include "getwad/ZipMaker.h"
#include "lobby/Globals.h"
#include "lobby/PeerMessages.h"
#include "support/TestIrcServer.h"
#include "support/TestWindow.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates the missing parent folders first, so callers can name nested paths directly. A failed
// open ends only this helper, since ASSERT_TRUE returns from the function it stands in; the test
// itself runs on with the failure recorded.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct Side : TestWindow {
    Side(const TestIrcServer& server, const std::string& nick, GetWadBinding* library)
    {
        // Has to come first: every line below works on the window this opens.
        open({.getWad = library});
        window->join().AlertWindow = [](QWidget*, int) {};
        window->join().AlertBeep = [] {};
        dialogs.answer = [](const QString&, const QString&) { return true; }; // Yes to joining and to GetWAD
        window->session().irc().IrcOptions.ServerHost = server.host();
        window->session().irc().IrcOptions.ServerPort = server.portText();
        window->session().irc().IrcOptions.MyNick = nick;
        window->session().changeSettings([&](TSettings& s) { s.ProgConfig.Nickname = nick; });
        // Comes last, after the server address and nick are in place. The nick is set both in the
        // connection options and in the saved settings, so the two agree.
        window->session().irc().Connect();
    }
};

TEST(GetWadJoin, MissingPwadIsFetchedIntoTheFirstFolderAndTheGameStarts)
{
    // The library's requests go to loopback, and a proxy taken from the environment could divert
    // them. Both spellings are cleared, before the library is loaded.
    for (const char* var : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
        qunsetenv(var);
    QTemporaryDir tmp;
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    IdgamesServer idgames(tmp.path());
    ASSERT_TRUE(idgames.running()) << idgames.problem().toStdString();
    // The same bytes go into the archive and into the reference copy, so the checksum in the
    // invitation matches what unpacking should yield.
    const std::string wad = WadBytes("joined", 6000);
    ASSERT_TRUE(QDir(tmp.path()).mkpath("files/levels/doom2/j-l"));
    // The WAD lies in a subfolder under an upper-case name beside a text file, while the
    // invitation asks for joinme.wad. The checks at the end therefore also cover picking the right
    // entry, dropping its folder and using the requested name.
    WriteZip(tmp.filePath("files/levels/doom2/j-l/joinme.zip"),
             {{"joinme.txt", "x"}, {"maps/JOINME.WAD", wad}});
    Write(tmp.filePath("search/filename/joinme.json"),
          R"({"content":{"file":{"dir":"levels/doom2/j-l/","filename":"joinme.zip"}},"meta":{"version":3}})");
    Write(tmp.filePath("getwad/Kestrune.ini"),
          QStringLiteral("[GetWAD]\nSearch_URL=%1\nMirrors=%2\nIdle_Timeout=5\n")
              .arg(idgames.address("api.php"), idgames.address("m/ok/"))
              .toUtf8());
    // Kept outside both PWAD folders: it only supplies the checksum and must not be found by the
    // client.
    Write(tmp.filePath("reference/joinme.wad"), QByteArray::fromStdString(wad));
    Write(tmp.filePath("iwads/doom2.wad"), "IWAD of the test");
    Write(tmp.filePath("game/chocolate-doom"), "the game");
    ASSERT_TRUE(QDir(tmp.path()).mkpath("pwads1") && QDir(tmp.path()).mkpath("pwads2"));

    getwad::TestHooks hooks;
    QStringList failures;
    hooks.failure = [&](const QString& text) { failures << text; };
    hooks.settingsFolder = tmp.filePath("getwad");
    // Installed before the library is loaded. The failure hook holds a reference to the local
    // list, hence the reset at the end of the test.
    getwad::SetTestHooks(hooks);
    QString error;
    auto library = GetWadLibrary::load(QCoreApplication::applicationDirPath(), &error);
    ASSERT_TRUE(library) << error.toStdString();

    // Declared after the library and before the windows: destruction runs in reverse, so the
    // windows go first, then the server, then the library they point to.
    TestIrcServer irc;
    Side host(irc, "hoster", library.get());
    Side client(irc, "joiner", library.get());
    // The invitation is a notice to a nick, so both sides must be fully on the server before it is
    // sent.
    ASSERT_TRUE(WaitFor([&] {
        return host.window->session().irc().InMainPhase() && client.window->session().irc().InMainPhase();
    })) << irc.log();
    client.window->session().changeSettings([&](TSettings& s) {
        TprogConfig& config = s.ProgConfig;
        config.IWADPath = tmp.filePath("iwads").toStdString();
        config.ChocDoomPath = tmp.filePath("game").toStdString();
        config.ChocDoomExe = "chocolate-doom";
    });
    auto* folders = client.window->findChild<QListWidget*>("lstPWADSearch");
    folders->clear();
    folders->addItems({tmp.filePath("pwads1"), tmp.filePath("pwads2")});

    TGameInfo request;
    request.HostAddr = "127.0.0.1";
    request.HostPort = "2342";
    request.IWAD = "doom2.wad";
    // Taken from the very files the client is configured with, so IWAD and executable match and
    // the PWAD is the only thing missing.
    request.IWADChecksum = FileChecksum(tmp.filePath("iwads/doom2.wad").toStdString());
    request.ExeChecksum = FileChecksum(tmp.filePath("game/chocolate-doom").toStdString());
    request.PWADs = {{"joinme.wad", FileChecksum(tmp.filePath("reference/joinme.wad").toStdString())}};
    host.window->session().irc().Notice("joiner", EncodeGameRequest(request));

    // The launch is the last step of the chain, so this one wait of up to 20 s spans the question,
    // search, download and unpacking.
    ASSERT_TRUE(WaitFor([&] { return !client.launcher.started.empty(); }, 20000))
        << failures.join('\n').toStdString();
    const QString fetched = QDir(tmp.filePath("pwads1")).filePath("joinme.wad");
    EXPECT_TRUE(client.launcher.started[0].arguments.contains(fetched))
        << client.launcher.started[0].arguments.join(' ').toStdString();
    // Hidden files are listed too, so a leftover partial download or the text file from the
    // archive would fail the comparison.
    EXPECT_EQ(QDir(tmp.filePath("pwads1")).entryList(QDir::Files | QDir::Hidden), QStringList{"joinme.wad"});
    EXPECT_TRUE(QDir(tmp.filePath("pwads2")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(client.dialogs.ofKind(ShownBox::Error).empty());
    getwad::SetTestHooks({});
}

} // namespace
