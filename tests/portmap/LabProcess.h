#pragma once
// Outside programs for the NAT lab: run one to its end with a time limit, or start one in the
// background with its output in a file and stop it later by its PID. No shell in between.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct CommandResult {
    int status = -1;    // exit status; -1 when killed or not started
    std::string output; // standard output and error together
    bool timedOut = false;
};

// Runs `argv` and returns when it ended or after `limit` (then killed).
CommandResult RunCommand(const std::vector<std::string>& argv,
                         std::chrono::milliseconds limit = std::chrono::seconds(20));
// Like RunCommand; throws with the command line and its output unless it exited with status 0.
std::string RunChecked(const std::vector<std::string>& argv,
                       std::chrono::milliseconds limit = std::chrono::seconds(20));

class BackgroundProcess {
public:
    BackgroundProcess() = default;
    // Starts `argv` with standard output and error appended to `logPath`.
    BackgroundProcess(const std::vector<std::string>& argv, std::string logPath);
    ~BackgroundProcess();
    BackgroundProcess(BackgroundProcess&& other) noexcept;
    BackgroundProcess& operator=(BackgroundProcess&& other) noexcept;

    pid_t pid() const { return pid_; }
    bool running();
    // Exit status once it ended by itself (-1 while running, or when killed by a signal).
    int exitStatus();
    // SIGTERM, then SIGKILL after `grace`; reaps it.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(2));
    void signal(int sig) const;
    std::string log() const;
    const std::string& logPath() const { return logPath_; }

private:
    void reapIfDone();

    pid_t pid_ = -1;
    int status_ = -1;
    bool reaped_ = false;
    std::string logPath_;
};

// The first present of `candidates`, else throws naming the Debian package.
std::string RequireProgram(const std::vector<std::string>& candidates, const std::string& package);
