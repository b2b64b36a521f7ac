// The floor under the copy of `quillstone-cli split`: the kernel copying the
// track ranges of a CD recording with a 44-byte header, each into its own
// file, and nothing else (no load, no checks, no header built, no names).
// With "58" the audio lands at byte 58 of each file, after 58 zero bytes, as
// in a track file, each range copied the cheaper way for its two offsets
// (spliced, or through a buffer placed so that neither copy is a slow one,
// as export/TrackCopier.h explains); with "aligned" at the source's own
// offset, spliced. Every file's room is reserved first (fallocate, which
// also spares the disk's block allocation later), its writing to the disk
// started every 8 MiB as the copy goes and it is synced before it is closed,
// as the split does with its tracks.
// THREADS threads take the ranges in turn (default 2, as the split's).
//
//   kernel_copy SOURCE OUT_FOLDER 58|aligned SECONDS_PER_TRACK [THREADS]

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr long long kBlock = 1 << 20;

long long inPage(long long v) { return ((v % 4096) + 4096) % 4096; }
bool slow(long long from, long long to) { return inPage(to - from) >= 1 && inPage(to - from) <= 31; }

constexpr long long kWriteBehind = 8 << 20;

// Starts writing [writingFrom, to) to the disk once it is kWriteBehind long.
void writeBehind(int out, long long& writingFrom, long long to)
{
    if (to - writingFrom >= kWriteBehind) {
        ::sync_file_range(out, writingFrom, to - writingFrom, SYNC_FILE_RANGE_WRITE);
        writingFrom = to;
    }
}

bool copyRange(int in, long long from, int out, long long to, long long n, int pipeFds[2], char* buffer)
{
    long long writingFrom = 0;
    if (!slow(from, to)) {
        while (n > 0) {
            loff_t a = from;
            const ssize_t got = ::splice(in, &a, pipeFds[1], nullptr, std::min(n, kBlock), SPLICE_F_MOVE);
            if (got <= 0)
                return false;
            for (ssize_t done = 0; done < got;) {
                loff_t b = to + done;
                const ssize_t put = ::splice(pipeFds[0], nullptr, out, &b, got - done, SPLICE_F_MOVE);
                if (put <= 0)
                    return false;
                done += put;
            }
            from += got;
            to += got;
            n -= got;
            writeBehind(out, writingFrom, to);
        }
        return true;
    }
    char* at = buffer + inPage(from - 32);
    while (n > 0) {
        const ssize_t got = ::pread(in, at, std::min(n, kBlock), from);
        if (got <= 0 || ::pwrite(out, at, got, to) != got)
            return false;
        from += got;
        to += got;
        n -= got;
        writeBehind(out, writingFrom, to);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: kernel_copy SOURCE OUT_FOLDER 58|aligned SECONDS_PER_TRACK [THREADS]\n");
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
    const int threads = argc == 6 ? std::max(1, std::atoi(argv[5])) : 2;
    const long long audio = st.st_size - 44;
    const long long tracks = (audio + perTrack - 1) / perTrack;
    std::atomic<long long> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            failed = true;
            return;
        }
        ::fcntl(pipeFds[1], F_SETPIPE_SZ, static_cast<int>(kBlock));
        void* memory = nullptr;
        if (::posix_memalign(&memory, 4096, kBlock + 4096) != 0) {
            failed = true;
            return;
        }
        char* buffer = static_cast<char*>(memory);
        for (long long k; (k = next++) < tracks && !failed;) {
            const std::string path = std::string(argv[2]) + "/kernel" + std::to_string(k) + ".wav";
            const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const long long start = k * perTrack;
            const long long from = 44 + start;
            const long long to = aligned ? from : 58;
            const char header[58] = {};
            const long long count = std::min(perTrack, audio - start);
            if (out >= 0)
                ::fallocate(out, 0, 0, to + count);
            if (out < 0 || (!aligned && ::pwrite(out, header, 58, 0) != 58) ||
                !copyRange(in, from, out, to, count, pipeFds, buffer) ||
                ::fsync(out) != 0 || ::close(out) != 0) {
                std::perror(path.c_str());
                failed = true;
            }
        }
        std::free(memory);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(work);
    for (std::thread& w : workers)
        w.join();
    ::close(in);
    return failed ? 1 : 0;
}
