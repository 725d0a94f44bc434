/*
 * Runs outside programs for test fixtures by fork and exec, and gives the fixtures helpers for
 * ports, polling, files and temporary folders. TestProcess::start() prepares strings and pointers
 * before the fork, then the child sets up its streams, namespaces and mounts, execs, and sends any
 * failure text back through a pipe. A positive pid_ means a child not yet reaped; running() and
 * signalAndWait() do the reaping, and both then set pid_ to -1 so that no later signal goes to a
 * reused PID. runToEnd() puts these steps together for one short program.
 */
#include "support/TestProcess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
constexpr int kInsideUid = TestProcessRecipe::kNonRootId;

// What the child needs that takes allocation, built before the fork. argv and envp point into the
// strings of argStore and envStore, so the stores must not grow or be copied once the pointers are
// taken; moving the whole plan keeps them valid.
struct ChildPlan {
    std::vector<std::string> argStore, envStore;
    std::vector<char*> argv, envp;
    std::string uidMap, gidMap;
    // Evaluated in the test process, since plan() runs before the fork; the child compares it with
    // getppid().
    pid_t parent = ::getpid();
    std::vector<std::pair<std::string, std::string>> binds;    // target, source
    std::vector<std::pair<std::string, std::string>> overlays; // target, options
};

ChildPlan plan(const TestProcessRecipe& recipe)
{
    ChildPlan p;
    p.argStore.push_back(recipe.program);
    p.argStore.insert(p.argStore.end(), recipe.args.begin(), recipe.args.end());
    // Pointers are taken only now that argStore is complete: growing the vector could move the
    // strings.
    for (auto& a : p.argStore)
        p.argv.push_back(a.data());
    p.argv.push_back(nullptr);

    // The map keeps one value per name. Inherited values come first, then removals, then settings,
    // so a name in both unsetEnv and setEnv ends up set.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string kv = *e;
        const auto eq = kv.find('=');
        // Splits at the first '=', so "A=b=c" gives the name A and the value "b=c"; an entry
        // without '=' is dropped.
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& name : recipe.unsetEnv)
        env.erase(name);
    for (const auto& [k, v] : recipe.setEnv)
        env[k] = v;
    for (const auto& [k, v] : env)
        p.envStore.push_back(k + "=" + v);
    for (auto& e : p.envStore)
        p.envp.push_back(e.data());
    p.envp.push_back(nullptr);

    // The format is inside id, outside id, count. Under effective uid 0 this gives "1000 0 1": the
    // program sees itself as 1000 while the kernel checks outside files as 0. Only this one id is
    // mapped, the one mapping an unprivileged process may make for itself.
    p.uidMap = std::to_string(kInsideUid) + " " + std::to_string(::geteuid()) + " 1\n";
    p.gidMap = std::to_string(kInsideUid) + " " + std::to_string(::getegid()) + " 1\n";
    for (const auto& [target, source] : recipe.bindMounts)
        p.binds.emplace_back(target, source);
    // The leftmost lower layer is on top, so "lowerdir=/x:/etc" shows the files of /x over those
    // of /etc. With no upper layer the result is read-only.
    for (const auto& [target, lower] : recipe.overlays)
        p.overlays.emplace_back(target, "lowerdir=" + lower + ":" + target);
    return p;
}

// Only async-signal-safe calls from here on: the test process may have threads.
bool writeProc(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    // The kernel takes an id map in a single write, so a short write counts as failure and is not
    // continued.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

[[noreturn]] void failChild(int reportFd, const char* what)
{
    // Saved first, because later calls may change errno. The message reads like "chdir: No such
    // file or directory", cut to 255 bytes, and _exit skips the exit handlers and stream buffers
    // copied from the test process.
    const int err = errno;
    char msg[256];
    const char* e = ::strerror(err);
    std::size_t n = 0;
    for (const char* s = what; *s && n < sizeof msg - 1; ++s)
        msg[n++] = *s;
    for (const char* s = ": "; *s && n < sizeof msg - 1; ++s)
        msg[n++] = *s;
    for (const char* s = e; *s && n < sizeof msg - 1; ++s)
        msg[n++] = *s;
    [[maybe_unused]] auto w = ::write(reportFd, msg, n);
    ::_exit(127);
}

[[noreturn]] void runChild(const TestProcessRecipe& recipe, ChildPlan& p, int reportFd, int stdinFd)
{
    // A test that crashes or hits its time-out takes its servers with it (until a server changes its
    // user id, which clears this).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != p.parent) ::_exit(127); // the test ended before the line above
    if (stdinFd >= 0) {
        ::dup2(stdinFd, STDIN_FILENO);
        ::close(stdinFd);
    } else {
        // An empty stdin, so the program cannot read from the terminal or pipe the test was
        // started with.
        const int nul = ::open("/dev/null", O_RDONLY);
        if (nul >= 0) ::dup2(nul, STDIN_FILENO);
    }
    // Opened before the mounts and chdir below, so the path means the same file as it does to the
    // test.
    const int log = ::open(recipe.logPath.empty() ? "/dev/null" : recipe.logPath.c_str(),
                           O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log < 0) failChild(reportFd, "open log");
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ::close(log);

    const bool mounts = !p.binds.empty() || !p.overlays.empty();
    if (recipe.asNonRoot) {
        // A user namespace of its own gives a non-root uid and still lets us set up the mounts.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) failChild(reportFd, "unshare user+mount namespace");
        // Without this the kernel refuses a gid_map written by an unprivileged process, so it has
        // to come first.
        if (!writeProc("/proc/self/setgroups", "deny")) failChild(reportFd, "setgroups deny");
        if (!writeProc("/proc/self/uid_map", p.uidMap)) failChild(reportFd, "uid_map");
        if (!writeProc("/proc/self/gid_map", p.gidMap)) failChild(reportFd, "gid_map");
    } else if (mounts) {
        if (::unshare(CLONE_NEWNS) != 0) failChild(reportFd, "unshare mount namespace (needs root)");
    }
    if (mounts || recipe.asNonRoot) {
        // A new mount namespace can still pass mount events on to the one it was copied from.
        // Making the tree private first keeps the mounts below inside the child.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            failChild(reportFd, "make mounts private");
        for (const auto& [target, source] : p.binds)
            if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
                failChild(reportFd, "bind mount");
        for (const auto& [target, options] : p.overlays)
            if (::mount("overlay", target.c_str(), "overlay", MS_RDONLY, options.c_str()) != 0)
                failChild(reportFd, "overlay mount");
    }
    // Comes after the mounts, so a working directory under a replaced path is the replacement.
    if (!recipe.workDir.empty() && ::chdir(recipe.workDir.c_str()) != 0) failChild(reportFd, "chdir");
    ::execve(p.argv[0], p.argv.data(), p.envp.data());
    failChild(reportFd, "exec");
}
} // namespace

bool TestProcess::start(const TestProcessRecipe& recipe, std::string& why)
{
    // A program that has ended but was not reaped still counts here; running() or stop() clears it
    // before a restart.
    if (pid_ > 0) {
        why = "already running";
        return false;
    }
    ChildPlan p = plan(recipe);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        why = "pipe failed";
        return false;
    }
    int input[2] = {-1, -1};
    if (recipe.stdinText && ::pipe2(input, O_CLOEXEC) != 0) {
        why = "pipe failed";
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        why = "fork failed";
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        if (input[1] >= 0) ::close(input[1]);
        // The copy made by dup lacks the close-on-exec flag, and runChild closes it after moving
        // it to stdin. -1 selects /dev/null.
        runChild(recipe, p, report[1], input[0] >= 0 ? ::dup(input[0]) : -1);
    }
    ::close(report[1]);
    if (input[0] >= 0) {
        ::close(input[0]);
        const std::string& text = *recipe.stdinText;
        // A text larger than the pipe holds blocks here until the program reads. Closing the end
        // afterwards gives the program its end of file.
        [[maybe_unused]] auto w = ::write(input[1], text.data(), text.size());
        ::close(input[1]);
    }
    char buf[256];
    // Blocks until exec or failure, which works only because the parent closed its own write end
    // above. Success means the program was loaded, not that it is ready to serve.
    const ssize_t n = ::read(report[0], buf, sizeof buf); // 0 at exec: the close-on-exec end closed
    ::close(report[0]);
    pid_ = child;
    status_.reset();
    // pid_ is already set, so the failed child is reaped here and start() can be called again.
    if (n > 0) {
        why = recipe.program + ": " + std::string(buf, static_cast<std::size_t>(n));
        signalAndWait(SIGKILL, std::chrono::milliseconds(1000));
        return false;
    }
    return true;
}

// Also reaps: the first call after the exit stores the status and clears pid_. A paused program
// counts as running, since waitpid is not asked about stops.
bool TestProcess::running()
{
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        pid_ = -1;
        return false;
    }
    return true;
}

// Polls first, so an exit nobody has noticed yet is picked up. The value is the raw wait status:
// on Linux exit code 3 reads 768, hence WIFEXITED and WEXITSTATUS at the caller.
std::optional<int> TestProcess::exitStatus()
{
    running();
    return status_;
}

// Checks every 2 ms for the exit, so a quick program costs little of the grace time. Past the
// deadline it sends SIGKILL, which cannot be caught, and so can wait without a limit.
void TestProcess::signalAndWait(int signal, std::chrono::milliseconds grace)
{
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    if (signal != SIGKILL) ::kill(pid_, SIGCONT); // a stopped process acts on SIGTERM only once it runs
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            r = ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // waitpid gives -1 when there is no such child to wait for; status_ then stays as it was.
    if (r == pid_) status_ = status;
    pid_ = -1;
}

void TestProcess::stop(std::chrono::milliseconds grace)
{
    signalAndWait(SIGTERM, grace);
}

void TestProcess::kill()
{
    signalAndWait(SIGKILL, std::chrono::milliseconds(5000));
}

void TestProcess::pause()
{
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void TestProcess::resume()
{
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

TestProcess::~TestProcess()
{
    stop();
}

namespace testsupport {
// Binding port 0 lets the kernel choose, and getsockname reads the choice. The port is released
// before returning, so it is not reserved: give listeningOn() the server's PID to learn whether
// that server got it.
std::uint16_t freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("no socket for a free port");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot bind a loopback port");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

// Makes a real connection, which the server sees and may count.
bool acceptsOn(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

bool listeningOn(std::uint16_t port, pid_t owner)
{
    char hexPort[8];
    std::snprintf(hexPort, sizeof hexPort, "%04X", port);
    // A server built for IPv6 listens on a v6 socket with the v4-mapped address.
    const std::pair<const char*, std::vector<std::string>> tables[] = {
        {"/proc/net/tcp", {"0100007F", "00000000"}},
        {"/proc/net/tcp6", {"0000000000000000FFFF00000100007F", "00000000000000000000000000000000"}},
    };
    std::vector<std::string> sockets; // "socket:[inode]", as the owner's descriptors name them
    for (const auto& [path, addresses] : tables) {
        std::ifstream tcp(path);
        std::string line;
        while (std::getline(tcp, line)) {
            std::istringstream f(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            f >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                inode;
            // 0A is the listening state; this also skips the table's heading line.
            if (state != "0A") continue;
            for (const auto& a : addresses)
                if (local == a + ":" + hexPort) sockets.push_back("socket:[" + inode + "]");
        }
    }
    if (owner <= 0 || sockets.empty()) return !sockets.empty();
    // Another test's server that took the port first must not pass for ours.
    std::error_code ec;
    // If the folder cannot be opened the loop is empty and the answer is false. A link that cannot
    // be read gives an empty target, which matches no socket.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(owner) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (std::find(sockets.begin(), sockets.end(), target) != sockets.end()) return true;
    }
    return false;
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout. The
// time it takes itself is not cut short.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string makeTempDir(const std::string& stem)
{
    // A test that dies on purpose (the orphan tests) names a folder of its parent's for its servers,
    // so that what it leaves behind goes with the parent's folder.
    const char* base = std::getenv("KESTRUNE_TEST_TMPDIR");
    std::string templ =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kestrune-" + stem + "-XXXXXX";
    // mkdtemp replaces the X's in place, so templ then holds the real name. Removing the folder is
    // left to the caller.
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + templ);
    // Servers that drop to nobody still read their files here.
    ::chmod(templ.c_str(), 0755);
    return templ;
}

void writeFile(const std::string& path, const std::string& text, unsigned mode)
{
    {
        // The inner block closes the file before chmod, which sets the exact mode whatever the
        // umask or an existing file's mode.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + path);
    }
    ::chmod(path.c_str(), mode);
}

// A file that cannot be opened reads as empty text, not as an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void requireProgram(const std::string& path, const std::string& package)
{
    if (::access(path.c_str(), X_OK) != 0)
        throw std::runtime_error(path + " is missing: install the Debian package " + package +
                                 " (scripts/setup-deps.sh)");
}

// Gives -1 when the temporary log cannot be made, the program does not start, a signal ends it, or
// it is still running after 60 seconds. An empty argv throws.
int runToEnd(const std::vector<std::string>& argv, std::string& output, const std::string& workDir)
{
    char templ[] = "/tmp/kestrune-run-XXXXXX";
    const int fd = ::mkstemp(templ);
    if (fd < 0) return -1;
    ::close(fd);
    TestProcessRecipe recipe;
    recipe.program = argv.at(0);
    recipe.args.assign(argv.begin() + 1, argv.end());
    recipe.logPath = templ;
    recipe.workDir = workDir;
    TestProcess p;
    std::string why;
    int code = -1;
    if (p.start(recipe, why)) {
        pollUntil([&] { return !p.running(); }, std::chrono::seconds(60));
        // Does nothing if the program ended in time, since running() has reaped it. After a
        // time-out the killed program has no exit code, so code stays -1.
        p.kill();
        const auto st = p.exitStatus();
        if (st && WIFEXITED(*st)) code = WEXITSTATUS(*st);
    } else {
        output += why + "\n";
    }
    output += readFile(templ);
    ::unlink(templ);
    return code;
}
} // namespace testsupport
