#include "portmap/UpnpWire.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <charconv>

namespace portmap {

namespace {

bool StartsWithWord(std::string_view text, std::string_view word)
{
    return text.size() >= word.size() && SameText(text.substr(0, word.size()), word);
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool IsDottedIpv4(std::string_view text)
{
    int parts = 0;
    while (parts < 4) {
        std::size_t digits = 0;
        int value = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 3)
            value = value * 10 + (text[digits++] - '0');
        if (digits == 0 || value > 255) return false;
        text.remove_prefix(digits);
        if (++parts < 4) {
            if (text.empty() || text.front() != '.') return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

// Takes the next line (without its CR LF) off `text`; false when no line end is left.
bool NextLine(std::string_view& text, std::string_view& line)
{
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) return false;
    line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text.remove_prefix(lf + 1);
    return true;
}

// "HTTP/1.1 200 OK" -> 200; 0 for anything else.
int StatusOf(std::string_view line)
{
    if (!StartsWithWord(line, "HTTP/1.")) return 0;
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || line.size() < blank + 4) return 0;
    int status = 0;
    const char* begin = line.data() + blank + 1;
    const auto [end, error] = std::from_chars(begin, begin + 3, status);
    if (error != std::errc() || end != begin + 3 || status < 100) return 0;
    return status;
}

std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string HostField(const HttpUrl& url)
{
    return url.host + ":" + std::to_string(url.port);
}

} // namespace

std::optional<HttpUrl> ParseHttpUrl(std::string_view text)
{
    if (!StartsWithWord(text, "http://")) return std::nullopt;
    text.remove_prefix(7);
    const std::size_t hostEnd = std::min(text.find_first_of(":/"), text.size());
    HttpUrl url;
    url.host = std::string(text.substr(0, hostEnd));
    if (!IsDottedIpv4(url.host)) return std::nullopt;
    text.remove_prefix(hostEnd);
    if (!text.empty() && text.front() == ':') {
        text.remove_prefix(1);
        const std::size_t digits = std::min(text.find('/'), text.size());
        unsigned port = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + digits, port);
        if (digits == 0 || digits > 5 || error != std::errc() || end != text.data() + digits || port == 0 ||
            port > 65535)
            return std::nullopt;
        url.port = static_cast<std::uint16_t>(port);
        text.remove_prefix(digits);
    }
    if (!text.empty()) {
        // The path goes into a request line: nothing that could end or split it.
        if (std::any_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
            return std::nullopt;
        url.path = std::string(text);
    }
    return url;
}

std::optional<SsdpAnswer> ParseSsdpAnswer(std::string_view datagram)
{
    // No URL a router uses comes near this; miniupnpc keeps 128 bytes of each.
    constexpr std::size_t kLongestLocation = 512;
    std::string_view line;
    if (!NextLine(datagram, line) || StatusOf(line) != 200) return std::nullopt;
    SsdpAnswer answer;
    while (NextLine(datagram, line) && !line.empty()) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        if (SameText(name, "location") && answer.location.empty())
            answer.location = std::string(value.substr(0, kLongestLocation + 1));
        else if (SameText(name, "st") && answer.searchTarget.empty())
            answer.searchTarget = std::string(value.substr(0, kLongestLocation + 1));
    }
    if (answer.location.empty() || answer.location.size() > kLongestLocation) return std::nullopt;
    return answer;
}

HttpResponseReader::State HttpResponseReader::fail(State s)
{
    state_ = s;
    pending_.clear();
    pending_.shrink_to_fit();
    if (s != State::Done) {
        body_.clear();
        body_.shrink_to_fit();
    }
    return state_;
}

bool HttpResponseReader::takeHeaders()
{
    std::size_t end = pending_.find("\r\n\r\n");
    std::size_t skip = 4;
    if (const std::size_t bare = pending_.find("\n\n"); bare < end) {
        end = bare;
        skip = 2;
    }
    if (end == std::string::npos) {
        if (pending_.size() > kHeaderCap) fail(State::TooLarge);
        return false;
    }
    if (end > kHeaderCap) {
        fail(State::TooLarge);
        return false;
    }
    // Up to and with the last header line's own end.
    std::string_view head(pending_.data(), end + skip / 2);
    std::string_view line;
    NextLine(head, line);
    status_ = StatusOf(line);
    if (status_ == 0) {
        fail(State::Malformed);
        return false;
    }
    chunked_ = false;
    length_.reset();
    while (NextLine(head, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        if (SameText(name, "transfer-encoding")) {
            chunked_ = LowerCase(value).find("chunked") != std::string::npos;
        } else if (SameText(name, "content-length")) {
            std::size_t n = 0;
            const auto [p, error] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (error == std::errc::result_out_of_range) {
                fail(State::TooLarge);
                return false;
            }
            if (error != std::errc() || p != value.data() + value.size()) {
                fail(State::Malformed);
                return false;
            }
            length_ = n;
        }
    }
    pending_.erase(0, end + skip);
    // An interim answer ("100 Continue") is followed by the real one.
    if (status_ < 200) return true;
    if (chunked_) {
        length_.reset();
        part_ = Part::ChunkSize;
    } else {
        // A length past the cap is refused before a byte of it is read.
        if (length_ && *length_ > cap_) {
            fail(State::TooLarge);
            return false;
        }
        part_ = Part::Body;
        if ((length_ && *length_ == 0) || status_ == 204 || status_ == 304) state_ = State::Done;
    }
    return true;
}

void HttpResponseReader::takeBody()
{
    for (;;) {
        switch (part_) {
        case Part::Headers:
            if (!takeHeaders()) return;
            if (state_ != State::Reading) return;
            continue;
        case Part::Body: {
            std::size_t want = pending_.size();
            if (length_) want = std::min(want, *length_ - body_.size());
            if (body_.size() + want > cap_) {
                fail(State::TooLarge);
                return;
            }
            body_.append(pending_, 0, want);
            pending_.clear();
            if (length_ && body_.size() == *length_) state_ = State::Done;
            return;
        }
        case Part::ChunkSize: {
            const std::size_t lf = pending_.find('\n');
            if (lf == std::string::npos) {
                if (pending_.size() > 1024) fail(State::Malformed);
                return;
            }
            std::string_view sizeLine(pending_.data(), lf);
            sizeLine = Trim(sizeLine.substr(0, sizeLine.find(';')));
            std::size_t size = 0;
            const auto [p, error] =
                std::from_chars(sizeLine.data(), sizeLine.data() + sizeLine.size(), size, 16);
            if (error == std::errc::result_out_of_range) {
                fail(State::TooLarge);
                return;
            }
            if (error != std::errc() || p != sizeLine.data() + sizeLine.size()) {
                fail(State::Malformed);
                return;
            }
            pending_.erase(0, lf + 1);
            if (size == 0) {
                part_ = Part::Trailers;
                continue;
            }
            if (size > cap_ - body_.size()) {
                fail(State::TooLarge);
                return;
            }
            chunkLeft_ = size;
            part_ = Part::ChunkData;
            continue;
        }
        case Part::ChunkData: {
            const std::size_t take = std::min(chunkLeft_, pending_.size());
            body_.append(pending_, 0, take);
            pending_.erase(0, take);
            chunkLeft_ -= take;
            if (chunkLeft_ > 0) return;
            part_ = Part::ChunkDataEnd;
            continue;
        }
        case Part::ChunkDataEnd: {
            const std::size_t lf = pending_.find('\n');
            if (lf == std::string::npos) {
                if (pending_.size() > 2) fail(State::Malformed);
                return;
            }
            if (Trim(std::string_view(pending_.data(), lf)).size() != 0) {
                fail(State::Malformed);
                return;
            }
            pending_.erase(0, lf + 1);
            part_ = Part::ChunkSize;
            continue;
        }
        case Part::Trailers: {
            std::string_view rest(pending_);
            std::string_view line;
            std::size_t used = 0;
            while (NextLine(rest, line)) {
                used = pending_.size() - rest.size();
                if (line.empty()) {
                    pending_.clear();
                    state_ = State::Done;
                    return;
                }
            }
            pending_.erase(0, used);
            if (pending_.size() > kHeaderCap) fail(State::TooLarge);
            return;
        }
        }
    }
}

HttpResponseReader::State HttpResponseReader::push(std::string_view bytes)
{
    if (state_ != State::Reading) return state_;
    // Nothing is kept beyond the caps: a body part goes straight to its check.
    if (pending_.size() + bytes.size() > kHeaderCap + cap_ + 64) {
        const std::size_t room = kHeaderCap + cap_ + 64 - pending_.size();
        pending_.append(bytes.substr(0, room));
        takeBody();
        if (state_ == State::Reading) fail(State::TooLarge);
        return state_;
    }
    pending_.append(bytes);
    takeBody();
    return state_;
}

HttpResponseReader::State HttpResponseReader::closed()
{
    if (state_ != State::Reading) return state_;
    if (part_ == Part::Body && !length_) {
        state_ = State::Done;
        return state_;
    }
    if (part_ == Part::Trailers) {
        state_ = State::Done;
        return state_;
    }
    return fail(State::Malformed);
}

std::string SoapRequest(const HttpUrl& control, std::string_view serviceType, std::string_view action,
                        std::initializer_list<SoapArgument> arguments)
{
    std::string body = "<?xml version=\"1.0\"?>\r\n"
                       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:";
    body += action;
    body += " xmlns:u=\"";
    body += Escaped(serviceType);
    body += "\">";
    for (const SoapArgument& a : arguments) {
        body += '<';
        body += a.name;
        body += '>';
        body += Escaped(a.value);
        body += "</";
        body += a.name;
        body += '>';
    }
    body += "</u:";
    body += action;
    body += "></s:Body></s:Envelope>\r\n";

    std::string request = "POST " + control.path + " HTTP/1.1\r\nHost: " + HostField(control) +
                          "\r\nUser-Agent: Kestrune UPnP/1.1\r\nContent-Type: text/xml; charset=\"utf-8\""
                          "\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nSOAPAction: \"";
    request += serviceType;
    request += '#';
    request += action;
    request += "\"\r\nConnection: close\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n\r\n";
    request += body;
    return request;
}

std::optional<std::string> SoapValue(std::string_view body, std::string_view name)
{
    for (std::size_t open = body.find('<'); open != std::string_view::npos; open = body.find('<', open + 1)) {
        const std::size_t end = body.find('>', open);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view tag = body.substr(open + 1, end - open - 1);
        if (tag.empty() || tag.front() == '/' || tag.front() == '?' || tag.front() == '!' ||
            tag.back() == '/')
            continue;
        tag = tag.substr(0, tag.find_first_of(" \t\r\n"));
        if (const std::size_t colon = tag.find(':'); colon != std::string_view::npos)
            tag.remove_prefix(colon + 1);
        if (tag != name) continue;
        const std::size_t close = body.find('<', end + 1);
        const std::string_view raw =
            body.substr(end + 1, (close == std::string_view::npos ? body.size() : close) - end - 1);
        std::string text;
        text.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                text += raw[i];
                continue;
            }
            static constexpr std::pair<std::string_view, char> kEntities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            const auto known = std::find_if(std::begin(kEntities), std::end(kEntities), [&](const auto& e) {
                return raw.substr(i, e.first.size()) == e.first;
            });
            if (known == std::end(kEntities)) {
                text += '&';
                continue;
            }
            text += known->second;
            i += known->first.size() - 1;
        }
        return std::string(Trim(text));
    }
    return std::nullopt;
}

std::string DescriptionRequest(const HttpUrl& url)
{
    return "GET " + url.path + " HTTP/1.1\r\nHost: " + HostField(url) +
           "\r\nUser-Agent: Kestrune UPnP/1.1\r\nConnection: close\r\n\r\n";
}

} // namespace portmap
