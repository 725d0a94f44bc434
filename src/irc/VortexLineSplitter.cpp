/*
 * Received bytes collect in one buffer, and next() returns views into it, so a push() invalidates
 * the last line. start_ marks the first byte not yet consumed; scanned_ spares a second search of
 * an unfinished line.
 */
#include "irc/VortexLineSplitter.h"

void VortexLineSplitter::push(std::string_view bytes)
{
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = scanned_ = 0;
    } else if (start_ > 4096 && start_ * 2 > buffer_.size()) {
        // Erasing waits until the consumed part outweighs the rest: with 5000 of 9000 bytes
        // consumed, only 4000 move.
        buffer_.erase(0, start_);
        scanned_ -= start_;
        start_ = 0;
    }
    buffer_.append(bytes);
}

std::string_view VortexLineSplitter::next()
{
    for (;;) {
        const std::size_t lf = buffer_.find('\n', scanned_);
        if (lf == std::string::npos) {
            scanned_ = buffer_.size();
            if (buffer_.size() - start_ > MaxLine || (dropping_ && buffer_.size() > start_)) {
                // Too long already: forget it and everything up to its LF.
                dropping_ = true;
                buffer_.clear();
                start_ = scanned_ = 0;
            }
            return {};
        }
        const std::size_t begin = start_;
        start_ = scanned_ = lf + 1;
        // This LF ends the line being dropped; the bytes before it are only its tail.
        if (dropping_) {
            dropping_ = false;
            continue;
        }
        if (lf + 1 - begin > MaxLine) continue;
        return std::string_view(buffer_).substr(begin, lf + 1 - begin);
    }
}

void VortexLineSplitter::reset()
{
    buffer_.clear();
    start_ = scanned_ = 0;
    dropping_ = false;
}
