/*
 * Finds a router among the devices that answer a search and makes single SOAP calls to it. Find()
 * fetches each device's description, has miniupnpc parse it and keeps the first whose control URL
 * and service type pass the checks; both stay fixed from then on. The public actions differ in the
 * arguments they hand to call(), which sends one request and boils the answer down to 0 or a code.
 * Nothing is retried here; the deadline and the cancel go straight through to the transport.
 */
#include "portmap/UpnpGateway.h"

#include <miniupnpc/igd_desc_parse.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace portmap {

namespace {
// A service type goes into the SOAPAction header and the envelope: one plain word.
bool IsPlainWord(std::string_view s)
{
    // Refuses every byte up to the space, CR and LF among them, since those would end the header
    // line; quotes and angle brackets would upset the header's quoting or the XML. The cast keeps
    // bytes above 0x7f from counting as negative.
    return !s.empty() && std::none_of(s.begin(), s.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '<' || c == '>' || c == 0x7f;
    });
}
} // namespace

std::unique_ptr<UpnpGateway> UpnpGateway::Find(std::chrono::milliseconds wait, Clock::time_point deadline,
                                               const Cancel& cancel, int& code, int& searchError)
{
    code = 0;
    const SsdpSearchResult found = SearchGateways(wait, kMaxDevices, cancel);
    searchError = found.error;
    if (found.cancelled) {
        code = kUpnpCancelled;
        return nullptr;
    }
    for (const SsdpDevice& device : found.devices) {
        const HttpResult r =
            HttpExchange(device.url, DescriptionRequest(device.url), kDescriptionCap, deadline, cancel);
        if (r.code == kUpnpCancelled || r.code == kUpnpTimedOut) {
            // The deadline is the whole exchange's: nothing is left for the next device.
            code = r.code;
            return nullptr;
        }
        if (r.code != 0 || r.status != 200) {
            // The code of the last device that failed stays, even if a later device succeeds, so
            // it tells something only when the result is null.
            code = r.code != 0 ? r.code : UPNPCOMMAND_HTTP_ERROR;
            continue;
        }
        // Zeroed, so a description that fills in neither controlurl nor servicetype leaves them
        // empty and fails the checks below.
        IGDdatas data{};
        parserootdesc(r.body.data(), static_cast<int>(r.body.size()), &data);
        UPNPUrls urls{};
        GetUPNPUrls(&urls, &data, device.location.c_str(), 0);
        const std::optional<HttpUrl> control =
            urls.controlURL ? ParseHttpUrl(urls.controlURL) : std::optional<HttpUrl>();
        // GetUPNPUrls allocated these strings; freed here, once the control URL is parsed, they
        // need no care at the exits below.
        FreeUPNPUrls(&urls);
        const std::string serviceType(data.first.servicetype,
                                      strnlen(data.first.servicetype, sizeof data.first.servicetype));
        // Its SOAP calls go to the device that answered, and to nobody else.
        if (!control || control->host != device.url.host || !IsPlainWord(serviceType) ||
            data.first.controlurl[0] == '\0') {
            code = kUpnpNoGateway;
            continue;
        }
        std::unique_ptr<UpnpGateway> gateway(new UpnpGateway());
        gateway->control_ = *control;
        gateway->serviceType_ = serviceType;
        gateway->lanAddress_ = r.localAddress;
        return gateway;
    }
    return nullptr;
}

int UpnpGateway::call(std::string_view action, std::initializer_list<SoapArgument> arguments,
                      const char* wanted, std::string* value, Clock::time_point deadline,
                      const Cancel& cancel) const
{
    const HttpResult r = HttpExchange(control_, SoapRequest(control_, serviceType_, action, arguments),
                                      kSoapCap, deadline, cancel);
    if (r.code != 0) return r.code;
    // Looked at before the status, because a UPnP fault comes with HTTP 500: errorCode 718 must
    // come back as 718, not as a plain HTTP error. The whole text has to be a number, so "718x"
    // gives the unknown error, and so does "0", which would otherwise read as success.
    if (const auto error = SoapValue(r.body, "errorCode")) {
        int n = 0;
        const auto [end, problem] = std::from_chars(error->data(), error->data() + error->size(), n);
        return problem == std::errc() && end == error->data() + error->size() && n != 0
                   ? n
                   : UPNPCOMMAND_UNKNOWN_ERROR;
    }
    if (r.status != 200) return UPNPCOMMAND_HTTP_ERROR;
    if (value != nullptr) {
        // A 200 answer without the wanted element is a failure, not an empty value.
        auto v = wanted ? SoapValue(r.body, wanted) : std::nullopt;
        if (!v) return UPNPCOMMAND_INVALID_RESPONSE;
        *value = std::move(*v);
    }
    return 0;
}

int UpnpGateway::externalAddress(std::string& address, Clock::time_point deadline, const Cancel& cancel) const
{
    // Emptied first, so a failed call leaves no address from an earlier one.
    address.clear();
    return call("GetExternalIPAddress", {}, "NewExternalIPAddress", &address, deadline, cancel);
}

int UpnpGateway::add(std::uint16_t port, const std::string& client, const std::string& description,
                     std::uint32_t leaseSeconds, Clock::time_point deadline, const Cancel& cancel) const
{
    // The same text serves as outside and inside port, so 2342 is forwarded to 2342. The empty
    // NewRemoteHost lets any outside address in.
    const std::string p = std::to_string(port);
    const std::string lease = std::to_string(leaseSeconds);
    return call("AddPortMapping",
                {{"NewRemoteHost", ""},
                 {"NewExternalPort", p},
                 {"NewProtocol", "UDP"},
                 {"NewInternalPort", p},
                 {"NewInternalClient", client},
                 {"NewEnabled", "1"},
                 {"NewPortMappingDescription", description},
                 {"NewLeaseDuration", lease}},
                nullptr, nullptr, deadline, cancel);
}

int UpnpGateway::remove(std::uint16_t port, Clock::time_point deadline, const Cancel& cancel) const
{
    const std::string p = std::to_string(port);
    return call("DeletePortMapping", {{"NewRemoteHost", ""}, {"NewExternalPort", p}, {"NewProtocol", "UDP"}},
                nullptr, nullptr, deadline, cancel);
}

int UpnpGateway::forwardedTo(std::uint16_t port, std::string& client, Clock::time_point deadline,
                             const Cancel& cancel) const
{
    const std::string p = std::to_string(port);
    client.clear();
    return call("GetSpecificPortMappingEntry",
                {{"NewRemoteHost", ""}, {"NewExternalPort", p}, {"NewProtocol", "UDP"}}, "NewInternalClient",
                &client, deadline, cancel);
}

std::string UpnpGateway::describe(int code)
{
    switch (code) {
    case kUpnpTimedOut:
        return "UPnP: no whole answer in time";
    case kUpnpCancelled:
        return "UPnP: called off";
    case kUpnpTooLarge:
        return "UPnP: an answer larger than any router sends";
    case kUpnpMalformed:
        return "UPnP: an answer that is not HTTP";
    case kUpnpUnreachable:
        return "UPnP: the device could not be reached";
    case kUpnpNoGateway:
        return "UPnP: no device that answered offers port forwarding";
    default:
        break;
    }
    // Other codes are looked up in miniupnpc; the number stays in the text even when there are no
    // words for it.
    const char* text = strupnperror(code);
    return "UPnP " + std::to_string(code) + (text ? std::string(" ") + text : std::string());
}

} // namespace portmap
