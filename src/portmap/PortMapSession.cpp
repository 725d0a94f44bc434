/*
 * Gets one UDP port forwarded by a router, keeps the lease alive and takes the mapping back. map()
 * tries viaUpnp() and goes on to viaNatPmp() only when that fails; both read the outside address
 * first and ask for a mapping only if it is usable. Success stores mapping_ together with the one
 * gateway object that granted it, and renew() and remove() pick their protocol by which gateway
 * pointer is set. forget() clears all three together, after which map() can start afresh.
 */
#include "portmap/PortMapSession.h"

#include "portmap/MapText.h"
#include "portmap/NatPmpGateway.h"
#include "portmap/UpnpGateway.h"

namespace portmap {

namespace {
constexpr int kUpnpConflict = 718;      // ConflictInMappingEntry
constexpr int kUpnpOnlyPermanent = 725; // OnlyPermanentLeasesSupported (older IGD v1 routers)

std::string Unreachable(const char* via, const std::string& address)
{
    return std::string(via) + " gateway reports " +
           (address.empty() ? std::string("no outside address")
                            : "the outside address " + address + ", which players outside cannot reach");
}
} // namespace

PortMapSession::PortMapSession(MapRequest request) : request_(std::move(request)) {}

// Defaulted here, where both gateway types are complete; the header only forward-declares them,
// and unique_ptr needs the full type to delete.
PortMapSession::~PortMapSession() = default;

MapFailure PortMapSession::failure(MapProblem problem, std::string localAddress, std::string externalAddress,
                                   std::string detail) const
{
    return MapFailure{problem, request_.port, std::move(localAddress), std::move(externalAddress),
                      std::move(detail)};
}

// Drops the session's own record and gateway objects without asking the router for anything, so a
// delete on the router has to come first, as in remove().
void PortMapSession::forget()
{
    mapping_.reset();
    upnp_.reset();
    natPmp_.reset();
}

MapOutcome PortMapSession::map(const Cancel& cancel)
{
    // A held mapping is returned without network traffic, so this does not extend its lease;
    // renew() does.
    if (mapping_) return MapOutcome::mapped(*mapping_);
    if (cancel.requested()) return MapOutcome::cancelled();
    MapOutcome upnp = viaUpnp(cancel);
    if (upnp.status != MapOutcome::Status::Failed) return upnp;
    if (cancel.requested()) return MapOutcome::cancelled();
    MapOutcome natPmp = viaNatPmp(cancel);
    if (natPmp.status != MapOutcome::Status::Failed) return natPmp;
    // The lower MapProblem value wins and a tie goes to UPnP: PortTaken (0) from UPnP beats
    // NoRouter (4) from NAT-PMP, while an address that only NAT-PMP learnt is still filled in.
    return MapOutcome::failed(MoreTelling(upnp.failure, natPmp.failure));
}

MapOutcome PortMapSession::viaUpnp(const Cancel& cancel)
{
    // One deadline for the search, the description and the calls together: a router that drips its
    // answers gets this long in all, then the host is told.
    const auto deadline = UpnpGateway::Clock::now() + request_.discoveryWait + request_.upnpWait;
    int code = 0, searchError = 0;
    std::unique_ptr<UpnpGateway> gateway =
        UpnpGateway::Find(request_.discoveryWait, deadline, cancel, code, searchError);
    // Checked before the null test, so that a cancelled search is not taken for a missing gateway,
    // which would send map() on to NAT-PMP.
    if (cancel.requested() || code == kUpnpCancelled) return MapOutcome::cancelled();
    if (!gateway) {
        // A code says what went wrong; null with code 0 means that the search found nothing, and
        // searchError then only shapes the detail text.
        if (code != 0)
            return MapOutcome::failed(
                failure(ProblemFromUpnpCode(code), "", "", UpnpGateway::describe(code)));
        return MapOutcome::failed(failure(MapProblem::NoRouter, "", "",
                                          searchError ? "UPnP search error " + std::to_string(searchError)
                                                      : "no UPnP gateway answered"));
    }
    const std::string local = gateway->lanAddress();
    // Cancellation is singled out because ProblemFromUpnpCode() knows only failures. The local
    // address goes along so that the player can be told where to forward by hand.
    const auto failed = [&](int c, const std::string& external) {
        if (c == kUpnpCancelled) return MapOutcome::cancelled();
        return MapOutcome::failed(failure(ProblemFromUpnpCode(c), local, external, UpnpGateway::describe(c)));
    };

    // Asked in every case: a device's own word on being connected is unreliable, and the address is
    // wanted anyway. Only a public one is worth a mapping.
    std::string external;
    code = gateway->externalAddress(external, deadline, cancel);
    if (code != 0) return failed(code, "");
    // The unusable address is named only in the detail text; the externalAddress field stays
    // empty.
    if (!IsUsableAddress(external))
        return MapOutcome::failed(
            failure(MapProblem::NoPublicAddress, local, "", Unreachable("UPnP", external)));
    if (cancel.requested()) return MapOutcome::cancelled();

    // Holds what the last add() asked for. After the switch to 0 below, the mapping is recorded as
    // endless and RenewDelay() gives no renewal time for it.
    std::uint32_t lease = request_.leaseSeconds;
    code = gateway->add(request_.port, local, request_.description, lease, deadline, cancel);
    if (code == kUpnpOnlyPermanent) {
        lease = 0;
        code = gateway->add(request_.port, local, request_.description, lease, deadline, cancel);
    }
    if (code == kUpnpConflict) {
        // Some routers refuse to overwrite even a mapping to the same computer, such as one left by
        // a run of ours that ended without removing it.
        std::string to;
        // Only an entry that points at this computer is deleted. For another computer's entry, or
        // when the lookup fails, code stays 718 and is reported as PortTaken.
        if (gateway->forwardedTo(request_.port, to, deadline, cancel) == 0 && to == local) {
            gateway->remove(request_.port, deadline, cancel);
            code = gateway->add(request_.port, local, request_.description, lease, deadline, cancel);
        }
    }
    // Tested after the retries, so it covers whichever add() came last. The delete gets a second
    // of its own and NeverCancel, because the shared deadline or the caller's cancel is already
    // used up.
    if (code == kUpnpTimedOut || code == kUpnpCancelled) {
        // The request may have arrived and only its answer be missing: take it back.
        gateway->remove(request_.port, UpnpGateway::Clock::now() + std::chrono::seconds(1), NeverCancel{});
        return failed(code, external);
    }
    if (code != 0) return failed(code, external);

    // Both members must be set before the cancel check, since remove() returns at once without
    // mapping_ and reaches the router through upnp_.
    upnp_ = std::move(gateway);
    mapping_ = Mapping{MapVia::Upnp, request_.port, external, local, lease};
    if (cancel.requested()) {
        remove();
        return MapOutcome::cancelled();
    }
    return MapOutcome::mapped(*mapping_);
}

MapOutcome PortMapSession::viaNatPmp(const Cancel& cancel)
{
    int code = 0;
    std::unique_ptr<NatPmpGateway> gateway = NatPmpGateway::Open(code);
    if (!gateway)
        return MapOutcome::failed(failure(MapProblem::NoRouter, "", "", NatPmpGateway::describe(code)));
    const std::string local = gateway->localAddress();
    const auto wait = request_.natPmpWait;

    std::string external;
    code = gateway->publicAddress(external, NatPmpGateway::Clock::now() + wait, cancel);
    // Must come before the translation below, which would turn kCancelled (-1001) into NoRouter
    // through its default case.
    if (code == NatPmpGateway::kCancelled) return MapOutcome::cancelled();
    if (code != 0)
        return MapOutcome::failed(
            failure(ProblemFromNatPmpCode(code), local, "", NatPmpGateway::describe(code)));
    if (!IsUsableAddress(external))
        return MapOutcome::failed(
            failure(MapProblem::NoPublicAddress, local, "", Unreachable("NAT-PMP", external)));

    std::uint16_t granted = 0;
    std::uint32_t lifetime = 0;
    code = gateway->map(request_.port, request_.leaseSeconds, granted, lifetime,
                        NatPmpGateway::Clock::now() + wait, cancel);
    if (code != 0) {
        if (code == NatPmpGateway::kCancelled || code == NatPmpGateway::kTimedOut) {
            // The request may have arrived and only its answer be missing: take it back.
            std::uint16_t p = 0;
            std::uint32_t l = 0;
            // Lifetime 0 deletes, and p and l are discarded. With the caller's cancel, await()
            // would return before reading an answer, so a lost delete request would never be
            // resent.
            gateway->map(request_.port, 0, p, l, NatPmpGateway::Clock::now() + wait, NeverCancel{});
        }
        if (code == NatPmpGateway::kCancelled) return MapOutcome::cancelled();
        return MapOutcome::failed(
            failure(ProblemFromNatPmpCode(code), local, external, NatPmpGateway::describe(code)));
    }
    // Asked for 2342 and granted 2343, the mapping is deleted and reported as PortTaken; a
    // lifetime of 0 counts as Refused whatever the port. The delete works for a differing outside
    // port because the gateway finds the entry by the inside one.
    if (granted != request_.port || lifetime == 0) {
        // NAT-PMP hands out another outside port when ours is taken; invited players are told ours.
        std::uint16_t p = 0;
        std::uint32_t l = 0;
        gateway->map(request_.port, 0, p, l, NatPmpGateway::Clock::now() + wait, NeverCancel{});
        return MapOutcome::failed(failure(lifetime == 0 ? MapProblem::Refused : MapProblem::PortTaken, local,
                                          external,
                                          "NAT-PMP granted outside port " + std::to_string(granted) +
                                              " for " + std::to_string(lifetime) + " s"));
    }

    natPmp_ = std::move(gateway);
    // Records the lifetime the gateway granted, which may differ from the one requested.
    mapping_ = Mapping{MapVia::NatPmp, request_.port, external, local, lifetime};
    if (cancel.requested()) {
        remove();
        return MapOutcome::cancelled();
    }
    return MapOutcome::mapped(*mapping_);
}

MapOutcome PortMapSession::renew(const Cancel& cancel)
{
    if (cancel.requested()) return MapOutcome::cancelled();
    if (!mapping_) return map(cancel);
    if (upnp_) {
        const auto deadline = UpnpGateway::Clock::now() + request_.upnpWait;
        // Repeats the recorded lease, so a router that took only a permanent mapping is asked for
        // 0 again.
        const int code = upnp_->add(request_.port, mapping_->localAddress, request_.description,
                                    mapping_->leaseSeconds, deadline, cancel);
        // The mapping and its gateway stay held, so a later renew() or remove() can still act on
        // them.
        if (code == kUpnpCancelled) return MapOutcome::cancelled();
        if (code == 0) {
            // The outside address may have changed since (a new lease on the router's own line).
            std::string external;
            // The lease is already refreshed here, so failing to read the address is no failure of
            // the renewal: the last known address is kept.
            if (upnp_->externalAddress(external, deadline, cancel) == 0) {
                // Behind another router now: the mapping reaches nobody and is not kept.
                if (!IsUsableAddress(external)) return lostPublicAddress("UPnP", external);
                mapping_->externalAddress = external;
            }
            return MapOutcome::mapped(*mapping_);
        }
    } else if (natPmp_) {
        std::uint16_t granted = 0;
        std::uint32_t lifetime = 0;
        const auto deadline = NatPmpGateway::Clock::now() + request_.natPmpWait;
        // Asks for the full requested lease each time, not the last granted one, so one short
        // grant does not shorten those that follow.
        const int code =
            natPmp_->map(request_.port, request_.leaseSeconds, granted, lifetime, deadline, cancel);
        if (code == NatPmpGateway::kCancelled) return MapOutcome::cancelled();
        if (code == 0 && granted == request_.port && lifetime != 0) {
            mapping_->leaseSeconds = lifetime;
            std::string external;
            if (natPmp_->publicAddress(external, NatPmpGateway::Clock::now() + request_.natPmpWait, cancel) ==
                0) {
                if (!IsUsableAddress(external)) return lostPublicAddress("NAT-PMP", external);
                mapping_->externalAddress = external;
            }
            return MapOutcome::mapped(*mapping_);
        }
    }
    // The gateway is gone or has changed (a restarted router answers at another address or port).
    forget();
    // Works only because forget() has emptied mapping_; otherwise map() would hand back the old
    // mapping as if it were renewed.
    return map(cancel);
}

MapOutcome PortMapSession::lostPublicAddress(const char* via, const std::string& external)
{
    // Copied first, because remove() resets mapping_ and the failure still needs the address.
    const std::string local = mapping_->localAddress;
    remove();
    return MapOutcome::failed(failure(MapProblem::NoPublicAddress, local, "", Unreachable(via, external)));
}

// Does nothing without a mapping, so a repeated call is harmless. The router's answer is ignored
// and the record dropped either way; NeverCancel leaves the wait bounded by its deadline alone, by
// default 4 s for UPnP and 2 s for NAT-PMP.
void PortMapSession::remove()
{
    if (!mapping_) return;
    if (upnp_) {
        upnp_->remove(request_.port, UpnpGateway::Clock::now() + request_.upnpWait, NeverCancel{});
    } else if (natPmp_) {
        std::uint16_t p = 0;
        std::uint32_t l = 0;
        natPmp_->map(request_.port, 0, p, l, NatPmpGateway::Clock::now() + request_.natPmpWait,
                     NeverCancel{});
    }
    forget();
}

} // namespace portmap
