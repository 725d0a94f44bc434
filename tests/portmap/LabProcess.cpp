/*
 * Runs programs by fork and execvp. RunCommand collects the output through a pipe and waits for
 * the end, and RunChecked turns a non-zero result into an exception. BackgroundProcess owns one
 * child: pid_ is positive while it holds one, reaped_ tells that waitpid has collected it, and
 * status_ keeps the exit code. Its methods poll through reapIfDone and check reaped_ before they
 * send a signal, because the PID of a reaped child may already belong to another process.
 */
#include "portmap/LabProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// The pointers lead into the strings of argv, which must outlive the result. Both callers build it
// before fork, since allocating memory in the child of a threaded process can deadlock.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    for (const auto& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

std::string Joined(const std::vector<std::string>& argv)
{
    std::string out;
    for (const auto& a : argv)
        out += (out.empty() ? "" : " ") + a;
    return out;
}
} // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, std::chrono::milliseconds limit)
{
    CommandResult result;
    int pipefd[2];
    // Close-on-exec keeps the pipe's own descriptors out of the new program and out of children
    // that other threads start meanwhile; dup2 clears the flag on the copies at stdout and stderr.
    // A stray write end would hold back the end of file that ends the loop below.
    if (::pipe2(pipefd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<char*> args = ArgvOf(argv);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(pipefd[1], STDOUT_FILENO);
        ::dup2(pipefd[1], STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, STDIN_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    const auto deadline = Clock::now() + limit;
    char buf[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{pipefd[0], POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        // A poll that ran out of time goes round once more, where left is no longer positive and
        // the child is killed.
        if (n <= 0) continue;
        const ssize_t got = ::read(pipefd[0], buf, sizeof buf);
        if (got <= 0) break;
        result.output.append(buf, static_cast<std::size_t>(got));
    }
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program that execvp could not start shows as 127, from the child's _exit; a timeout or a
    // death by signal gives -1.
    result.status = !result.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string RunChecked(const std::vector<std::string>& argv, std::chrono::milliseconds limit)
{
    CommandResult r = RunCommand(argv, limit);
    if (r.status != 0)
        throw std::runtime_error(
            "`" + Joined(argv) + "` " +
            (r.timedOut ? "did not end in time" : "exited with " + std::to_string(r.status)) + ": " +
            r.output);
    return r.output;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, std::string logPath)
    : logPath_(std::move(logPath))
{
    std::vector<char*> args = ArgvOf(argv);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int fd = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, STDIN_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    pid_ = pid;
}

BackgroundProcess::~BackgroundProcess()
{
    stop();
}

BackgroundProcess::BackgroundProcess(BackgroundProcess&& other) noexcept
{
    *this = std::move(other);
}

BackgroundProcess& BackgroundProcess::operator=(BackgroundProcess&& other) noexcept
{
    if (this != &other) {
        // Ends the child held so far, which would otherwise run on with nobody to reap it.
        stop();
        pid_ = other.pid_;
        status_ = other.status_;
        reaped_ = other.reaped_;
        logPath_ = std::move(other.logPath_);
        // The source gives up its child, so the stop in its destructor returns at once.
        other.pid_ = -1;
    }
    return *this;
}

void BackgroundProcess::reapIfDone()
{
    if (pid_ <= 0 || reaped_) return;
    int status = 0;
    // With WNOHANG the call returns 0 while the child still runs, so this does not block.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
}

bool BackgroundProcess::running()
{
    reapIfDone();
    return pid_ > 0 && !reaped_;
}

int BackgroundProcess::exitStatus()
{
    reapIfDone();
    return reaped_ ? status_ : -1;
}

void BackgroundProcess::signal(int sig) const
{
    if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
}

void BackgroundProcess::stop(std::chrono::milliseconds grace)
{
    if (pid_ <= 0) return;
    reapIfDone();
    if (!reaped_) {
        ::kill(pid_, SIGCONT); // a frozen one would never see the SIGTERM
        ::kill(pid_, SIGTERM);
        // Polling in short steps lets stop return soon after the child ends, not only when the
        // grace is over.
        const auto deadline = Clock::now() + grace;
        while (!reaped_ && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            reapIfDone();
        }
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            reaped_ = true;
        }
    }
    // From here a second stop does nothing, while exitStatus still answers from reaped_ and
    // status_.
    pid_ = -1;
}

std::string BackgroundProcess::log() const
{
    std::ifstream in(logPath_);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string RequireProgram(const std::vector<std::string>& candidates, const std::string& package)
{
    for (const auto& c : candidates)
        if (::access(c.c_str(), X_OK) == 0) return c;
    throw std::runtime_error(candidates.front() + " is missing: install the Debian package " + package +
                             " (scripts/setup-deps.sh)");
}
