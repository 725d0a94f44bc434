#pragma once
// One outside program for a test fixture: started with fork/exec (never a shell), its output in a log
// file, stopped by its own PID. Signals go to that PID only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct TestProcessRecipe {
    std::string program; // absolute path
    std::vector<std::string> args;
    std::map<std::string, std::string> setEnv; // added to (or replacing in) the test's environment
    std::vector<std::string> unsetEnv;
    std::string logPath;                  // stdout and stderr, appended
    std::optional<std::string> stdinText; // written to the program's stdin, which is then closed
    std::string workDir;
    // Paths replaced inside a private mount namespace of the child only: target -> source file or
    // directory (bind mount). Used to give a server its own resolv.conf.
    std::map<std::string, std::string> bindMounts;
    // Directories laid over a system directory inside the same namespace: target -> extra lower layer.
    std::map<std::string, std::string> overlays;
    // Start the program under a non-root user id in a user namespace of its own: some servers refuse
    // root, others switch to nobody when started as root (which clears the parent-death signal).
    bool asNonRoot = false;
    // The user and group id the program has there.
    static constexpr int kNonRootId = 1000;
};

class TestProcess {
public:
    TestProcess() = default;
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    // Starts the program; false with the reason when fork or exec fails. Exec failures show in `why`.
    bool start(const TestProcessRecipe& recipe, std::string& why);
    // SIGTERM, then SIGKILL after the grace time; waits for the exit. Nothing to do when not running.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));
    void kill();   // SIGKILL and wait
    void pause();  // SIGSTOP: the program stays alive but silent
    void resume(); // SIGCONT
    bool running();
    // Exit status once it ended by itself (waitpid status), else nothing.
    std::optional<int> exitStatus();
    pid_t pid() const { return pid_; }

private:
    void signalAndWait(int signal, std::chrono::milliseconds grace);
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Helpers the fixtures share.
namespace testsupport {
std::uint16_t freeLoopbackPort();
bool acceptsOn(std::uint16_t port);
// Something listens on 127.0.0.1:port (with an owner: that process does); looked up in /proc, so a
// server's connection limits and reconnect throttles never count the probe, and a server that lost
// the port to another test's server is not taken for ready.
bool listeningOn(std::uint16_t port, pid_t owner = 0);
// Waits until `done` holds, polling; false when the time is up.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
std::string makeTempDir(const std::string& stem); // world-readable, under /tmp (or $KESTRUNE_TEST_TMPDIR)
void writeFile(const std::string& path, const std::string& text, unsigned mode = 0644);
std::string readFile(const std::string& path);
// Throws with the package named when the program is not there.
void requireProgram(const std::string& path, const std::string& package);
// Runs a short helper program to its end (no shell); its exit code, output appended to `output`.
int runToEnd(const std::vector<std::string>& argv, std::string& output, const std::string& workDir = {});
} // namespace testsupport
