// The floor under the copy of `quillstone-cli split`: the kernel copying the
// track ranges of a CD recording with a 44-byte header and nothing else (no
// load, no header written, no window). With "58" the audio lands at byte 58 of
// each file, as in a track file; with "aligned" at the source's own offset,
// which lets the kernel copy whole pages onto whole pages.
//
//   kernel_copy SOURCE OUT_FOLDER 58|aligned SECONDS_PER_TRACK

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: kernel_copy SOURCE OUT_FOLDER 58|aligned SECONDS_PER_TRACK\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const bool aligned = std::strcmp(argv[3], "aligned") == 0;
    const long long perTrack = std::atoll(argv[4]) * 176400LL;
    const long long audio = st.st_size - 44;
    int k = 0;
    for (long long start = 0; start < audio; start += perTrack, ++k) {
        const std::string path = std::string(argv[2]) + "/kernel" + std::to_string(k) + ".wav";
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (out < 0) {
            std::perror(path.c_str());
            return 1;
        }
        off_t from = 44 + start;
        off_t to = aligned ? from : 58;
        for (long long left = std::min(perTrack, audio - start); left > 0;) {
            const ssize_t got = ::copy_file_range(in, &from, out, &to, static_cast<size_t>(left), 0);
            if (got <= 0) {
                std::perror("copy_file_range");
                return 1;
            }
            left -= got;
        }
        ::close(out);
    }
    ::close(in);
    return 0;
}
