#include "core/interchange/WholeTextFile.h"

#include "core/text/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// Far more than 9998 break points with long titles.
constexpr off_t kMaxBreakPointFileBytes = 16 << 20;

std::string reason(int error) { return std::strerror(error != 0 ? error : EIO); }

} // namespace

TextFile readBreakPointFile(const std::string& path)
{
    TextFile file;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
    // come; with it the open returns at once and fstat tells what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        file.error = errno == EISDIR ? "is a folder: give a cue sheet, a label file or a list of times"
                                     : "cannot be opened: " + reason(errno);
        return file;
    }
    const auto fail = [&](std::string why) {
        ::close(fd);
        file.error = std::move(why);
        return file;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail("cannot be read: " + reason(errno));
    if (S_ISDIR(st.st_mode))
        return fail("is a folder: give a cue sheet, a label file or a list of times");
    // A pipe, a socket or a device has no size to check and may never end.
    if (!S_ISREG(st.st_mode))
        return fail("is not a regular file: give a cue sheet, a label file or a list of times");
    if (st.st_size > kMaxBreakPointFileBytes)
        return fail("is too large to be a cue sheet, a label file or a list of times");
    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("cannot be read: " + reason(errno));
        if (n == 0)
            break; // shortened meanwhile: what is there is the file
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(done);
    // A recording or any other binary file holds zero bytes; no text does.
    if (text.find('\0') != std::string::npos) {
        file.error = "is not a text file: give a cue sheet, a label file or a list of times";
        return file;
    }
    file.text = std::move(text);
    return file;
}

std::string writeFileAtomically(const std::string& path, std::string_view text)
{
    const std::string folder = folderOf(path);
    // The hidden name: short and of one length, so that any name the target
    // may have leaves room for it in the folder (a name of 255 bytes too).
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string partial;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        partial = folder + ".quillstone-";
        for (int i = 0; i < 10; ++i)
            partial += kLetters[pick(random)];
        fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return reason(errno);
    }
    if (fd < 0)
        return reason(EEXIST);

    int error = 0;
    for (size_t done = 0; done < text.size() && error == 0;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            error = errno;
        else if (n == 0)
            error = EIO;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(partial.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(partial.c_str());
        return reason(error);
    }
    return {};
}

} // namespace qs
