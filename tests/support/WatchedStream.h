#pragma once
// An output stream that keeps what it is given and shows the text so far to a
// hook after every write: a test's way to act at an exact moment of a
// command's progress (when "Track010.wav 50%" appears, cut the source short,
// or send the process a signal).

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace qs::test {

class WatchedStream : public std::ostream {
public:
    explicit WatchedStream(std::function<void(const std::string& text)> hook)
        : std::ostream(&buffer_), buffer_(std::move(hook))
    {
    }
    const std::string& str() const { return buffer_.text; }

private:
    struct Buffer : std::streambuf {
        explicit Buffer(std::function<void(const std::string&)> h) : hook(std::move(h)) {}
        int_type overflow(int_type c) override
        {
            if (c != traits_type::eof()) {
                text += static_cast<char>(c);
                hook(text);
            }
            return c;
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            text.append(s, static_cast<size_t>(n));
            hook(text);
            return n;
        }
        std::function<void(const std::string&)> hook;
        std::string text;
    };
    Buffer buffer_;
};

} // namespace qs::test
