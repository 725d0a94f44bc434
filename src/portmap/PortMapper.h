#pragma once
// The game port's mapping for the window: asks the router off the window's thread and reports on
// the owner's thread.
//
//   PortMapper mapper;                          // UDP 2342, lease 3600 s
//   connect(&mapper, &PortMapper::mapped, ...); // via, outside address, lease
//   connect(&mapper, &PortMapper::failed, ...); // reason and what to forward by hand
//   mapper.map();                               // when a game is hosted; returns at once
//   mapper.unmap();                             // when it ends; the destructor does it too
//
// While mapped the lease is renewed at half time; a renewal that fails reports lost() and the mapper
// tries again every retryAfterLossMs until it succeeds (mapped() again) or unmap() is called.
// Results of a request that unmap() overtook are dropped: after unmap() only unmapped() comes.

#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

struct PortMapperOptions {
    quint16 port = 2342;
    quint32 leaseSeconds = 3600;
    QString description = QStringLiteral("Kestrune");
    int discoveryWaitMs = 1000;
    int natPmpWaitMs = 2000;
    // How long the destructor waits for the router to confirm the removal; a dead router must not
    // hold up the program's exit, and keeps the mapping only until the lease ends.
    int exitWaitMs = 1500;
    int retryAfterLossMs = 30000;
};

struct PortMapInfo {
    QString via; // "UPnP" or "NAT-PMP"
    quint16 port = 0;
    QString externalAddress; // empty when the router did not tell it
    QString localAddress;
    quint32 leaseSeconds = 0; // 0: until removed
    // The router's outside address is itself private: it sits behind another router, which forwards
    // nothing, so outside players still cannot reach the game.
    bool behindAnotherRouter = false;
};

struct PortMapProblem {
    QString reason; // in the player's words
    QString advice; // which port to forward to which address by hand
    quint16 port = 0;
    QString localAddress; // empty when not even the route to a gateway was found
    QString externalAddress;
    QString detail; // the router's own code, for a log
    QString text() const { return reason + QLatin1Char(' ') + advice; }
};

Q_DECLARE_METATYPE(PortMapInfo)
Q_DECLARE_METATYPE(PortMapProblem)

class PortMapper : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Mapping, Mapped, Retrying, Unmapping };

    explicit PortMapper(PortMapperOptions options = {}, QObject* parent = nullptr);
    // Removes a mapping, waiting at most exitWaitMs; then leaves the worker to finish on its own.
    // Idle, it returns at once; mapped, after the router's answer (milliseconds). Meant for the
    // program's end: between games, unmap() keeps the window's thread free.
    ~PortMapper() override;

    // Starts mapping; nothing happens when mapping or mapped already.
    void map();
    // Ends any mapping and any attempt. unmapped() follows once the router was asked to delete it
    // (a dead router keeps it until its lease ends); during the SSDP search, once the search ends,
    // within discoveryWaitMs. Nothing happens when idle.
    void unmap();

    State state() const { return state_; }
    const PortMapperOptions& options() const { return options_; }

signals:
    void mapped(const PortMapInfo& info);
    void renewed(const PortMapInfo& info);
    void failed(const PortMapProblem& problem);
    void lost(const PortMapProblem& problem);
    void unmapped();

private:
    void startWorker();
    struct Shared;
    enum class Result { Mapped, Renewed, Failed, Lost, Unmapped };
    void deliver(unsigned request, Result result, const PortMapInfo& info, const PortMapProblem& problem);

    PortMapperOptions options_;
    State state_ = State::Idle;
    unsigned request_ = 0; // number of the latest map() or unmap(); older results are stale
    std::shared_ptr<Shared> shared_;
};
