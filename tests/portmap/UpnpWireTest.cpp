// What a UPnP router sends, read without I/O: SSDP answers, addresses, HTTP responses as they arrive
// in pieces, and the bounds no router may push them past.

#include "portmap/UpnpWire.h"

#include <gtest/gtest.h>

using namespace portmap;

namespace {
using State = HttpResponseReader::State;
} // namespace

// Compares the whole optional, so a refused address has to come back as nullopt and an accepted
// one has to match in host, port and path together.
TEST(UpnpWire, Addresses)
{
    struct Case {
        const char* text;
        std::optional<HttpUrl> url;
    };
    // The ports sit on both edges of the range: 65535 passes, 0 and 65536 do not. A missing port
    // means 80, but a colon with no digits after it is refused rather than read as 80. The scheme
    // matches in either case, a missing path becomes "/", and the query stays part of the path.
    const Case kCases[] = {
        {"http://192.168.77.1:5000/rootDesc.xml", HttpUrl{"192.168.77.1", 5000, "/rootDesc.xml"}},
        {"HTTP://10.0.0.1/ctl?x=1", HttpUrl{"10.0.0.1", 80, "/ctl?x=1"}},
        {"http://10.0.0.1", HttpUrl{"10.0.0.1", 80, "/"}},
        {"http://10.0.0.1:65535/", HttpUrl{"10.0.0.1", 65535, "/"}},
        // Names would need a look-up; a router names itself by its address.
        {"http://router.lan:5000/desc.xml", std::nullopt},
        {"http://evil@10.0.0.1/", std::nullopt},
        {"http://[fe80::1]:5000/", std::nullopt},
        {"https://10.0.0.1/", std::nullopt},
        {"http://10.0.0.1:0/", std::nullopt},
        {"http://10.0.0.1:65536/", std::nullopt},
        {"http://10.0.0.1:/", std::nullopt},
        {"http://10.0.0.256/", std::nullopt},
        // Nothing that could end or split the request line.
        {"http://10.0.0.1/a b", std::nullopt},
        {"http://10.0.0.1/a\r\nHost: elsewhere", std::nullopt},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ParseHttpUrl(c.text), c.url) << c.text;
}

TEST(UpnpWire, SsdpAnswers)
{
    struct Case {
        std::string datagram;
        const char* location; // null: no answer
        const char* target;
    };
    // Only a 200 status line with a usable LOCATION counts as an answer; a missing ST merely
    // leaves the target empty. The second row relaxes the format all at once: HTTP/1.0, bare
    // newlines, a lower-case header name, no space after the colon and blanks at the end of the
    // value. The long row has a location of 16 + 600 = 616 characters, which is refused, not
    // truncated.
    const Case kCases[] = {
        {"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: urn:schemas-upnp-org:device:"
         "InternetGatewayDevice:1\r\nUSN: uuid:x\r\nLOCATION: http://192.168.77.1:5000/rootDesc.xml\r\n\r\n",
         "http://192.168.77.1:5000/rootDesc.xml", "urn:schemas-upnp-org:device:InternetGatewayDevice:1"},
        {"HTTP/1.0 200 OK\nlocation:http://10.0.0.1/d.xml  \n\n", "http://10.0.0.1/d.xml", ""},
        {"HTTP/1.1 404 Not Found\r\nLOCATION: http://10.0.0.1/\r\n\r\n", nullptr, nullptr},
        {"NOTIFY * HTTP/1.1\r\nLOCATION: http://10.0.0.1/\r\n\r\n", nullptr, nullptr},
        {"M-SEARCH * HTTP/1.1\r\nST: ssdp:all\r\n\r\n", nullptr, nullptr},
        {"HTTP/1.1 200 OK\r\nST: x\r\n\r\n", nullptr, nullptr},
        {"HTTP/1.1 200 OK\r\nLOCATION: http://10.0.0.1/" + std::string(600, 'a') + "\r\n\r\n", nullptr,
         nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : kCases) {
        const auto a = ParseSsdpAnswer(c.datagram);
        // Has to be an ASSERT: a row without an answer holds null pointers, and going on after a
        // mismatch would compare strings with them.
        ASSERT_EQ(a.has_value(), c.location != nullptr) << c.datagram;
        if (!a) continue;
        EXPECT_EQ(a->location, c.location);
        EXPECT_EQ(a->searchTarget, c.target);
    }
}

namespace {
struct ResponseCase {
    const char* name;
    std::string bytes;
    // Calls closed() after the last byte. That completes a body with no stated length, but makes a
    // response that still owes bytes Malformed.
    bool thenClose;
    State state;
    // The status and body that follow are compared only when this is Done; in the refused rows
    // they are fillers.
    int status;
    std::string body;
};

// 17 bytes, the Content-Length of the first row. The Chunked row cuts it into 5 ("<root") and hex
// C = 12 (">desc</root>"). It must stay above the table, whose rows are built from it.
const std::string kXml = "<root>desc</root>";
// Sizes here are measured against the 1024-byte cap the test gives the reader. LengthOverTheCap
// and ChunkOverTheCap (hex 12C00000, the same 314572800) send no body, so the claim alone must
// trigger the refusal. Numbers too big for 64 bits must end as TooLarge, not wrap round to a small
// size or count as Malformed. A 500 is still Done, since the state tells whether the response was
// read, not whether the request succeeded.
const ResponseCase kResponses[] = {
    {"Length", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n" + kXml, false, State::Done, 200, kXml},
    {"LengthExtraIgnored", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcdEXTRA", false, State::Done, 200,
     "abcd"},
    {"ByTheClose", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n" + kXml, true, State::Done, 200, kXml},
    {"Chunked",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
     "chunked\r\n\r\n5\r\n<root\r\nC;ext=1\r\n>desc</root>\r\n0\r\n\r\n",
     false, State::Done, 200, kXml},
    {"ChunkedWithTrailer",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nab\r\n0\r\nX: y\r\n\r\n", false, State::Done,
     200, "ab"},
    {"ChunkedBeatsLength",
     "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", false,
     State::Done, 200, "ab"},
    {"SoapFault", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 3\r\n\r\nerr", false, State::Done,
     500, "err"},
    {"ContinueFirst", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
     State::Done, 200, "ok"},
    {"BareLineEnds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, State::Done, 200, "ok"},
    // A router that claims or sends more than any description holds is refused at once.
    {"LengthOverTheCap", "HTTP/1.1 200 OK\r\nContent-Length: 314572800\r\n\r\n", false, State::TooLarge, 0,
     ""},
    {"LengthPastAnyNumber", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", false,
     State::TooLarge, 0, ""},
    {"ChunkOverTheCap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n12C00000\r\n", false,
     State::TooLarge, 0, ""},
    {"ChunkSizePastAnyNumber",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n", false, State::TooLarge,
     0, ""},
    {"ByTheCloseOverTheCap", "HTTP/1.1 200 OK\r\n\r\n" + std::string(1025, 'x'), false, State::TooLarge, 0,
     ""},
    {"EndlessHeaders", "HTTP/1.1 200 OK\r\n" + std::string(20000, 'h'), false, State::TooLarge, 0, ""},
    {"NotHttp", "SSH-2.0-OpenSSH\r\n\r\n", false, State::Malformed, 0, ""},
    {"BadLength", "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n", false, State::Malformed, 0, ""},
    {"BadChunkSize", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, State::Malformed,
     0, ""},
    {"CutShort", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, State::Malformed, 0, ""},
    {"HeadersCutShort", "HTTP/1.1 200 OK\r\nContent-Le", true, State::Malformed, 0, ""},
};

class HttpResponses : public ::testing::TestWithParam<ResponseCase> {};
} // namespace

TEST_P(HttpResponses, ReadAtOnceOrByteByByteTheSame)
{
    const ResponseCase& c = GetParam();
    // Feeding single bytes puts a break at every possible place, such as inside a CRLF, a header
    // name or a chunk size. Pushing also goes on after the outcome is settled, as with "EXTRA"
    // behind a full body, so later bytes must not change a finished state.
    for (const bool byteByByte : {false, true}) {
        HttpResponseReader r(1024);
        if (byteByByte)
            for (const char b : c.bytes)
                r.push(std::string_view(&b, 1));
        else
            r.push(c.bytes);
        if (c.thenClose) r.closed();
        EXPECT_EQ(r.state(), c.state) << (byteByByte ? "byte by byte" : "at once");
        if (c.state != State::Done) continue;
        EXPECT_EQ(r.status(), c.status);
        EXPECT_EQ(r.body(), c.body);
    }
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Routers, HttpResponses, ::testing::ValuesIn(kResponses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpnpWire, AnEndlessBodyNeverHoldsMoreThanTheCap)
{
    HttpResponseReader r(64 * 1024);
    r.push("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Chunk sizes are hexadecimal: 4000 is 0x4000 = 16384 bytes, a quarter of the 65536-byte cap.
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'x') + "\r\n";
    int pushed = 0;
    // Counts only pushes that leave the reader still reading, so the refused one is not included:
    // 4 x 16384 fills the cap exactly and is allowed. The limit of 1000 ends the loop should the
    // cap never take hold.
    while (r.push(chunk) == State::Reading && pushed < 1000)
        ++pushed;
    EXPECT_EQ(r.state(), State::TooLarge);
    EXPECT_EQ(pushed, 4) << "four chunks of 16 KiB fill the cap; the fifth is refused";
    EXPECT_TRUE(r.body().empty()) << "nothing of a refused answer is kept";
}

TEST(UpnpWire, SoapRequestEscapesWhatItCarries)
{
    const HttpUrl control{"192.168.77.1", 5000, "/ctl/IPConn"};
    const std::string r =
        SoapRequest(control, "urn:schemas-upnp-org:service:WANIPConnection:1", "AddPortMapping",
                    {{"NewExternalPort", "2342"}, {"NewPortMappingDescription", "<Kes&trune>"}});
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(r.rfind("POST /ctl/IPConn HTTP/1.1\r\nHost: 192.168.77.1:5000\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("SOAPAction: \"urn:schemas-upnp-org:service:WANIPConnection:1#AddPortMapping\"\r\n"),
              std::string::npos);
    EXPECT_NE(r.find("<NewPortMappingDescription>&lt;Kes&amp;trune&gt;</NewPortMappingDescription>"),
              std::string::npos);
    // The body starts after the blank line. Content-Length must count it as sent, after escaping,
    // where "<" has grown to the four bytes of "&lt;".
    const std::size_t body = r.find("\r\n\r\n") + 4;
    EXPECT_NE(r.find("Content-Length: " + std::to_string(r.size() - body) + "\r\n"), std::string::npos);
    EXPECT_EQ(DescriptionRequest(control),
              "GET /ctl/IPConn HTTP/1.1\r\nHost: 192.168.77.1:5000\r\nUser-Agent: Kestrune UPnP/1.1\r\n"
              "Connection: close\r\n\r\n");
}

TEST(UpnpWire, SoapValues)
{
    const std::string answer =
        "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
        "envelope/\"><s:Body><u:GetExternalIPAddressResponse xmlns:u=\"urn:x\">"
        "<NewExternalIPAddress> 198.51.100.1 </NewExternalIPAddress>"
        "</u:GetExternalIPAddressResponse></s:Body></s:Envelope>";
    const std::string fault = "<s:Envelope><s:Body><s:Fault><detail><UPnPError xmlns=\"urn:schemas-upnp-org:"
                              "control-1-0\"><errorCode>718</errorCode><errorDescription>Conflict &amp; "
                              "more</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>";
    struct Case {
        const std::string* body;
        const char* name;
        // An empty string means the element is there with nothing in it; nullopt means it was not
        // found.
        std::optional<std::string> value;
    };
    // Elements are found by local name, whatever namespace prefix the router puts in front.
    const std::string prefixed = "<m:Body><m:NewInternalClient>192.168.77.10</m:NewInternalClient></m:Body>";
    const std::string empty = "<a><NewInternalClient/><NewInternalClient></NewInternalClient></a>";
    // With the closing tag missing, the value is whatever text arrived, so a caller can receive a
    // shortened one: 71 here.
    const std::string cut = "<a><errorCode>71";
    // The name appears, but its tag is never closed with ">", so it does not count as an element.
    const std::string garbage = "<<<>>><errorCode";
    const Case kCases[] = {
        {&answer, "NewExternalIPAddress", "198.51.100.1"},
        {&answer, "errorCode", std::nullopt},
        {&fault, "errorCode", "718"},
        {&fault, "errorDescription", "Conflict & more"},
        {&prefixed, "NewInternalClient", "192.168.77.10"},
        {&empty, "NewInternalClient", ""},
        {&cut, "errorCode", "71"},
        {&garbage, "errorCode", std::nullopt},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(SoapValue(*c.body, c.name), c.value) << *c.body << " / " << c.name;
}
