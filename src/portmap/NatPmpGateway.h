#pragma once
// The NAT-PMP side (RFC 6886) through libnatpmp, with our own deadline and cancel: libnatpmp alone
// resends for about two minutes before it gives up on a gateway that drops the requests.

#include "portmap/MapTypes.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace portmap {

class NatPmpGateway {
public:
    using Clock = std::chrono::steady_clock;

    // Our codes beside libnatpmp's NATPMP_ERR_* ones.
    static constexpr int kTimedOut = -1000;
    static constexpr int kCancelled = -1001;

    // Toward the default gateway. Null when there is none; `code` then holds libnatpmp's error.
    static std::unique_ptr<NatPmpGateway> Open(int& code);
    ~NatPmpGateway();
    NatPmpGateway(const NatPmpGateway&) = delete;
    NatPmpGateway& operator=(const NatPmpGateway&) = delete;

    const std::string& gatewayAddress() const { return gateway_; }
    // The address the gateway sees this computer at: the source of the route to it.
    const std::string& localAddress() const { return local_; }

    // Each waits for the gateway's answer until `deadline` or a cancel; 0 or a code.
    int publicAddress(std::string& address, Clock::time_point deadline, const Cancel& cancel);
    // UDP, the same port outside and inside when the gateway grants it; lifetime 0 deletes.
    int map(std::uint16_t port, std::uint32_t lifetime, std::uint16_t& grantedPort,
            std::uint32_t& grantedLifetime, Clock::time_point deadline, const Cancel& cancel);

    static std::string describe(int code);

private:
    struct State;
    explicit NatPmpGateway(std::unique_ptr<State> state);
    // Waits for the answer of the pending request whose type is `responseType`.
    int await(int responseType, std::uint16_t privatePort, void* response, Clock::time_point deadline,
              const Cancel& cancel);

    std::unique_ptr<State> state_;
    std::string gateway_;
    std::string local_;
};

} // namespace portmap
