// What a router sends to the UPnP side: an SSDP answer, the address in it, an HTTP response
// (description or SOAP) cut into pieces where the input says, and the values of a SOAP answer. Nothing may
// crash, and no reader may hold more than its cap.
#include "portmap/UpnpWire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto answer = portmap::ParseSsdpAnswer(input)) {
        if (const auto url = portmap::ParseHttpUrl(answer->location)) (void)portmap::DescriptionRequest(*url);
    }
    (void)portmap::ParseHttpUrl(input);

    constexpr std::size_t kCap = 4096;
    portmap::HttpResponseReader reader(kCap);
    // The first byte picks the piece size, so one input is also read as a router's many small sends.
    const std::size_t piece = size > 0 ? 1 + static_cast<unsigned char>(input[0]) % 64 : 1;
    for (std::size_t i = 0; i < input.size() && reader.state() == portmap::HttpResponseReader::State::Reading;
         i += piece)
        reader.push(input.substr(i, piece));
    reader.closed();
    if (reader.body().size() > kCap) std::abort();
    (void)portmap::SoapValue(input, "NewExternalIPAddress");
    (void)portmap::SoapValue(reader.body(), "errorCode");
    return 0;
}
