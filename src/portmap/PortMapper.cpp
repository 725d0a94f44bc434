/*
 * Keeps one port forwarding alive on a worker thread and reports what becomes of it on the thread
 * that owns the front. map() and unmap() number their request, store the number in Shared and
 * queue a command; run() takes commands one at a time, drives the session and posts results, which
 * deliver() turns into states and signals. The number lets a running step notice that it was
 * overtaken and lets deliver() drop a stale result. Between commands run() sleeps until the next
 * renewal or retry. Both sides own Shared, so a worker left behind at destruction still has its
 * state.
 */
#include "portmap/PortMapper.h"

#include "portmap/MapText.h"
#include "portmap/PortMapSession.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <csignal>
#include <pthread.h>
#endif

namespace {
using Clock = std::chrono::steady_clock;

PortMapInfo InfoFrom(const portmap::Mapping& m)
{
    PortMapInfo info;
    info.via = QString::fromUtf8(portmap::ViaName(m.via).data(), qsizetype(portmap::ViaName(m.via).size()));
    info.port = m.port;
    info.externalAddress = QString::fromStdString(m.externalAddress);
    info.localAddress = QString::fromStdString(m.localAddress);
    info.leaseSeconds = m.leaseSeconds;
    info.behindAnotherRouter = portmap::IsPrivateAddress(m.externalAddress);
    return info;
}

PortMapProblem ProblemFrom(const portmap::MapFailure& f, bool lost)
{
    PortMapProblem p;
    p.reason = QString::fromStdString(lost ? portmap::LostReason(f) : portmap::FailureReason(f));
    p.advice = QString::fromStdString(portmap::ByHandAdvice(f.port, f.localAddress));
    p.port = f.port;
    p.localAddress = QString::fromStdString(f.localAddress);
    p.externalAddress = QString::fromStdString(f.externalAddress);
    p.detail = QString::fromStdString(f.detail);
    return p;
}

// Winsock counts its users; miniupnpc and libnatpmp expect it started.
struct SocketLibrary {
#ifdef _WIN32
    SocketLibrary()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~SocketLibrary()
    {
        WSACleanup();
    }
#endif
};

void BlockBrokenPipe()
{
#ifndef _WIN32
    // miniupnpc writes to the router's TCP socket without MSG_NOSIGNAL; a router that closes early
    // must cost an error code, not the program. Blocked here, the signal stays with this thread.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
#endif
}
} // namespace

struct PortMapper::Shared {
    enum class Op { Map, Unmap };
    struct Command {
        Op op;
        unsigned request;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finishedCv;
    std::deque<Command> commands; // guarded
    bool quit = false;            // guarded
    bool finished = false;        // guarded
    PortMapper* owner = nullptr;  // guarded; null once the front is gone
    // Written under the mutex, but read without it by RequestCancel in the middle of a router
    // call; `quitting` below gives a running step the news of `quit` in the same way.
    std::atomic<unsigned> latest{0};
    std::atomic<bool> quitting{false};
    std::chrono::milliseconds retryAfterLoss{30000};
    // Must be joined or detached before Shared goes: destroying a std::thread that is still
    // joinable ends the program.
    std::thread thread;

    // Runs on the worker. The mutex is held until the call is queued, so the destructor cannot
    // clear `owner` and go on to destroy the front between the check and invokeMethod.
    void post(unsigned request, Result result, PortMapInfo info = {}, PortMapProblem problem = {})
    {
        std::lock_guard lock(mutex);
        if (owner == nullptr) return;
        PortMapper* to = owner;
        // Queued to the front's thread; Qt drops the call if the front is destroyed before it runs.
        QMetaObject::invokeMethod(
            to, [to, request, result, info, problem] { to->deliver(request, result, info, problem); },
            Qt::QueuedConnection);
    }

    void run(portmap::MapRequest request);
};

namespace {
// A step of request `mine` stops once a newer map() or unmap() came, or the front is going.
class RequestCancel final : public portmap::Cancel {
public:
    RequestCancel(const std::atomic<unsigned>& latest, const std::atomic<bool>& quitting, unsigned mine)
        : latest_(latest), quitting_(quitting), mine_(mine)
    {
    }
    // While request 1 runs, unmap() stores 2 in `latest`, and the next look here returns true.
    bool requested() const override { return quitting_.load() || latest_.load() != mine_; }

private:
    const std::atomic<unsigned>& latest_;
    const std::atomic<bool>& quitting_;
    unsigned mine_;
};
} // namespace

// The session and the locals below belong to the worker alone and need no lock. The mutex is not
// held while the session talks to the router, so map() and unmap() need not wait for an answer.
void PortMapper::Shared::run(portmap::MapRequest mapRequest)
{
    BlockBrokenPipe();
    // Declared before the session, hence destroyed after it: on Windows the socket library stays
    // up while the session is torn down.
    [[maybe_unused]] const SocketLibrary sockets;
    portmap::PortMapSession session(std::move(mapRequest));
    unsigned holder = 0; // the map() request whose mapping the session holds
    // When to renew (or retry after a loss); `timed` false: nothing is due.
    bool timed = false;
    Clock::time_point due{};
    bool retrying = false;
    std::string lastLocal;

    // A lease of 3600 s, renewed at half time, falls due 1800 s after the answer. When RenewDelay
    // gives nothing, `timed` goes false and the worker sleeps until the next command.
    const auto schedule = [&](const portmap::Mapping& m) {
        const auto delay = portmap::RenewDelay(m.leaseSeconds);
        timed = delay.has_value();
        if (delay) due = Clock::now() + *delay;
        lastLocal = m.localAddress;
    };

    for (;;) {
        std::optional<Command> command;
        {
            std::unique_lock lock(mutex);
            const auto ready = [this] { return quit || !commands.empty(); };
            if (timed)
                wake.wait_until(lock, due, ready);
            else
                wake.wait(lock, ready);
            // Quitting goes before commands still queued; the removal after the loop covers
            // whatever the session holds.
            if (quit) break;
            if (!commands.empty()) {
                command = commands.front();
                commands.pop_front();
            }
        }

        if (!command) {
            if (!timed || Clock::now() < due) continue;
            const RequestCancel cancel(latest, quitting, holder);
            const portmap::MapOutcome out = retrying ? session.map(cancel) : session.renew(cancel);
            switch (out.status) {
            case portmap::MapOutcome::Status::Mapped:
                // Reads `retrying` before it is cleared: a success after a loss counts as Mapped
                // again, otherwise as Renewed.
                post(holder, retrying ? Result::Mapped : Result::Renewed, InfoFrom(out.mapping));
                retrying = false;
                schedule(out.mapping);
                break;
            case portmap::MapOutcome::Status::Failed: {
                // Only the first failure is reported. With 30000 ms between attempts, a failed
                // renewal, a failed retry and a retry that succeeds give one Lost and, about a
                // minute later, one Mapped.
                if (!retrying) {
                    portmap::MapFailure f = out.failure;
                    if (f.localAddress.empty()) f.localAddress = lastLocal;
                    post(holder, Result::Lost, {}, ProblemFrom(f, true));
                }
                retrying = true;
                timed = true;
                due = Clock::now() + retryAfterLoss;
                break;
            }
            case portmap::MapOutcome::Status::Cancelled:
                // An unmap() overtook it; its command is queued.
                timed = false;
                retrying = false;
                break;
            }
            continue;
        }

        // A removal is carried out even when a newer map() is queued behind it; deliver() then
        // ignores its Unmapped.
        if (command->op == Op::Unmap) {
            session.remove();
            timed = false;
            retrying = false;
            post(command->request, Result::Unmapped);
            continue;
        }

        const RequestCancel cancel(latest, quitting, command->request);
        // Skips a map() overtaken while it waited in the queue: with map 1 and unmap 2 both
        // queued, `latest` is 2 and only the removal is carried out.
        if (cancel.requested()) continue;
        const portmap::MapOutcome out = session.map(cancel);
        switch (out.status) {
        case portmap::MapOutcome::Status::Mapped:
            holder = command->request;
            retrying = false;
            schedule(out.mapping);
            post(holder, Result::Mapped, InfoFrom(out.mapping));
            break;
        case portmap::MapOutcome::Status::Failed:
            timed = false;
            post(command->request, Result::Failed, {}, ProblemFrom(out.failure, false));
            break;
        case portmap::MapOutcome::Status::Cancelled:
            // Posts nothing: a newer command or the quit flag is already there to take over.
            timed = false;
            break;
        }
    }

    // Has to come before `finished`, since the destructor waits on that flag to give the removal
    // its time. The lambda in startWorker() notifies the front after this returns.
    session.remove();
    std::lock_guard lock(mutex);
    finished = true;
}

PortMapper::PortMapper(PortMapperOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), shared_(std::make_shared<Shared>())
{
    qRegisterMetaType<PortMapInfo>();
    qRegisterMetaType<PortMapProblem>();
    // A setting below 100 ms, zero and negatives included, becomes 100, so a dead router is not
    // asked without pause. Set before the worker exists, hence without the lock.
    shared_->retryAfterLoss = std::chrono::milliseconds(std::max(options_.retryAfterLossMs, 100));
    shared_->owner = this;
}

void PortMapper::startWorker()
{
    // Started by the first mapping: a window that never hosts a game keeps no thread for it.
    if (shared_->thread.joinable()) return;
    portmap::MapRequest request;
    request.port = options_.port;
    request.leaseSeconds = options_.leaseSeconds;
    request.description = options_.description.toStdString();
    request.discoveryWait = std::chrono::milliseconds(options_.discoveryWaitMs);
    request.natPmpWait = std::chrono::milliseconds(options_.natPmpWaitMs);
    shared_->thread = std::thread([shared = shared_, request] {
        try {
            shared->run(request);
        } catch (...) {
            // Out of memory, most likely: no more mapping, but the front must not wait for it.
            std::lock_guard lock(shared->mutex);
            shared->finished = true;
        }
        shared->finishedCv.notify_all();
    });
}

PortMapper::~PortMapper()
{
    if (!shared_->thread.joinable()) return;
    {
        std::lock_guard lock(shared_->mutex);
        // Changed under the mutex, so the worker cannot check its wait condition, miss the change
        // and then sleep through the notification. From here on post() drops results.
        shared_->owner = nullptr;
        shared_->quit = true;
        shared_->quitting = true;
    }
    shared_->wake.notify_all();
    bool finished = false;
    {
        std::unique_lock lock(shared_->mutex);
        finished =
            shared_->finishedCv.wait_for(lock, std::chrono::milliseconds(std::max(options_.exitWaitMs, 0)),
                                         [this] { return shared_->finished; });
    }
    // A worker stuck on a router that stopped answering finishes on its own; it holds the shared
    // state and touches nothing of this object.
    if (finished)
        shared_->thread.join();
    else
        shared_->thread.detach();
}

namespace {
// What the router was asked and what it answered; off unless asked for (--debug, QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcPortmap, "kestrune.portmap", QtWarningMsg)
} // namespace

// Also accepted while Unmapping: the new command queues behind the removal, and the port is asked
// for again after it.
void PortMapper::map()
{
    if (state_ == State::Mapping || state_ == State::Mapped || state_ == State::Retrying) return;
    qCDebug(lcPortmap) << "asking the router to forward the game port";
    state_ = State::Mapping;
    startWorker();
    const unsigned request = ++request_;
    {
        std::lock_guard lock(shared_->mutex);
        // Stored under the same lock as the command: if the worker could take the command before
        // `latest` held its number, it would look overtaken and be skipped.
        shared_->latest = request;
        shared_->commands.push_back({Shared::Op::Map, request});
    }
    shared_->wake.notify_all();
}

void PortMapper::unmap()
{
    if (state_ == State::Idle || state_ == State::Unmapping) return;
    qCDebug(lcPortmap) << "asking the router to remove the forwarding";
    state_ = State::Unmapping;
    const unsigned request = ++request_;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->latest = request;
        shared_->commands.push_back({Shared::Op::Unmap, request});
    }
    shared_->wake.notify_all();
}

void PortMapper::deliver(unsigned request, Result result, const PortMapInfo& info,
                         const PortMapProblem& problem)
{
    // Catches a result already queued when the request changed: a Mapped for 1 that arrives after
    // unmap() made the number 2 is dropped.
    if (request != request_) return;
    if (result == Result::Failed || result == Result::Lost)
        qCDebug(lcPortmap).noquote() << (result == Result::Lost ? "forwarding lost:" : "not forwarded:")
                                     << problem.text();
    else if (result != Result::Unmapped)
        qCDebug(lcPortmap).noquote() << (result == Result::Renewed ? "renewed" : "forwarded") << "UDP"
                                     << info.port << "by" << info.via << "to" << info.localAddress
                                     << "outside address" << info.externalAddress
                                     << (info.behindAnotherRouter ? "(behind another router)" : "");
    else
        qCDebug(lcPortmap) << "forwarding removed";
    // Where the state changes, it is set before the signal, so a slot that calls map() or unmap()
    // straight away meets the new state.
    switch (result) {
    case Result::Mapped:
        state_ = State::Mapped;
        emit mapped(info);
        break;
    case Result::Renewed:
        emit renewed(info);
        break;
    case Result::Failed:
        state_ = State::Idle;
        emit failed(problem);
        break;
    case Result::Lost:
        state_ = State::Retrying;
        emit lost(problem);
        break;
    case Result::Unmapped:
        state_ = State::Idle;
        emit unmapped();
        break;
    }
}
