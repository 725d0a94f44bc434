#pragma once
// Cuts a received byte stream into lines at LF, the line end kept. A line longer than MaxLine bytes is
// dropped whole, and the bytes held for an unfinished line never exceed MaxLine, whatever a server
// sends.

#include <cstddef>
#include <string>
#include <string_view>

class VortexLineSplitter {
public:
    static constexpr std::size_t MaxLine = 8703; // LF included

    void push(std::string_view bytes);
    // The next complete line, or an empty view when none is waiting. Valid until the next call.
    std::string_view next();
    void reset();
    std::size_t held() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;
    std::size_t scanned_ = 0; // no LF in buffer_[start_, scanned_)
    bool dropping_ = false;   // inside a line that is too long, until its LF
};
