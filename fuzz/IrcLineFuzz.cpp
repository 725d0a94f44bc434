// The tokenizer fed any bytes: every part lies in the line in order, the parts and the blanks between
// them give the line back, and parsing the line again gives the same record.
#include "irc/IrcLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// Compares addresses, not contents: an equal text in another buffer fails. An empty part at the
// very end of whole passes.
bool within(std::string_view part, std::string_view whole)
{
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// Makes each run of blanks one and drops those at the end, but keeps one at the start: "  a  b "
// becomes " a b".
std::string collapseBlanks(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IrcLine line(text);
    const std::string_view raw = line.raw();
    check(within(raw, text));
    check(line.paramCount() <= IrcLine::MaxParams);

    // at is the end of the last part seen. inOrder must therefore be called in the order of the
    // line, and a part that overlaps an earlier one fails.
    const char* at = raw.data();
    const auto inOrder = [&](std::string_view part) {
        check(within(part, raw) && part.data() >= at);
        at = part.data() + part.size();
    };
    // head rebuilds the line up to the trailing part from the parsed pieces, with single blanks
    // between them.
    std::string head;
    if (!raw.empty() && raw[0] == ':') {
        inOrder(line.prefix());
        check(line.prefix().find(' ') == std::string_view::npos);
        head = ":" + std::string(line.prefix());
    }
    if (!line.command().empty()) {
        inOrder(line.command());
        check(line.command().find(' ') == std::string_view::npos);
        head += (head.empty() ? "" : " ") + std::string(line.command());
    }
    for (std::size_t i = 0; i < line.middleCount(); ++i) {
        const std::string_view p = line.param(i);
        inOrder(p);
        check(!p.empty() && p[0] != ':' && p.find(' ') == std::string_view::npos);
        head += " " + std::string(p);
    }
    // Without a trailing part the whole line has to match head.
    std::size_t headEnd = raw.size();
    if (line.hasTrailing()) {
        check(line.paramCount() > 0 && line.trailing() == line.param(line.paramCount() - 1));
        inOrder(line.trailing());
        check(line.trailing().data() + line.trailing().size() == raw.data() + raw.size());
        const std::string_view rest = line.restFrom(line.paramCount() - 1);
        // rest is one longer than the trailing text exactly when the colon is still in front of
        // it.
        const bool colon = rest.size() == line.trailing().size() + 1;
        check(rest == (colon ? ":" : "") + std::string(line.trailing()));
        // A trailing part without a colon is accepted only when MaxParams - 1 middle parameters
        // come before it, so that the last one takes the rest of the line.
        check(colon || line.middleCount() == IrcLine::MaxParams - 1);
        // Cuts before the colon. For ":s 353 bob = :@op x" the part compared is ":s 353 bob = ",
        // which collapses to the head ":s 353 bob =".
        headEnd = static_cast<std::size_t>(rest.data() - raw.data());
    }
    check(collapseBlanks(raw.substr(0, headEnd)) == head);

    // Starts one above the full length so that the first rest may be as long as raw. Each later
    // rest must be a strictly shorter suffix.
    std::size_t last = raw.size() + 1;
    for (std::size_t i = 0; i < line.paramCount(); ++i) {
        const std::string_view rest = line.restFrom(i);
        check(rest.size() < last && raw.substr(raw.size() - rest.size()) == rest);
        last = rest.size();
    }

    const IrcLine again(raw);
    check(again.raw() == raw && again.prefix() == line.prefix() && again.command() == line.command());
    check(again.paramCount() == line.paramCount() && again.hasTrailing() == line.hasTrailing());
    for (std::size_t i = 0; i < line.paramCount(); ++i)
        check(again.param(i) == line.param(i));
    return 0;
}
