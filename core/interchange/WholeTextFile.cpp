#include "core/interchange/WholeTextFile.h"

#include "core/text/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// Far more than 9998 break points with long titles.
constexpr std::streamoff kMaxBreakPointFileBytes = 16 << 20;

std::string reason(int error) { return std::strerror(error != 0 ? error : EIO); }

} // namespace

TextFile readBreakPointFile(const std::string& path)
{
    TextFile file;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        file.error = "is a folder: give a cue sheet, a label file or a list of times";
        return file;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        file.error = "cannot be opened: " + reason(errno != 0 ? errno : ENOENT);
        return file;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) {
        file.error = "cannot be read";
        return file;
    }
    if (size > kMaxBreakPointFileBytes) {
        file.error = "is too large to be a cue sheet, a label file or a list of times";
        return file;
    }
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    if (in.gcount() != size) {
        file.error = "cannot be read: " + reason(errno);
        return file;
    }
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
    // The hidden name: the file's own, so a leftover says whose it was.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string partial;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        partial = folder + "." + fileNameOf(path) + ".";
        for (int i = 0; i < 6; ++i)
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
