// The floor under `quillstone-cli find`'s pass: a plain loop over a 16-bit
// PCM WAV (CD layout or mono) read with pread in 1 MiB pieces, computing
// what the pass computes, on one thread and with no vector code: the RMS
// level in dB of the loudest channel of every 10 ms block, and the smallest
// and largest sample of every channel over every 256 frames.
//
//   plain_pass FILE
//
// Takes the data chunk as starting at byte 44 (sox writes such files) and
// prints the blocks and entries made and a sum of them, so nothing is
// optimised away.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: plain_pass FILE\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    unsigned char header[44];
    if (fd < 0 || ::fstat(fd, &st) != 0 || ::pread(fd, header, 44, 0) != 44) {
        std::perror(argv[1]);
        return 1;
    }
    int channels = header[22] | header[23] << 8;
    const int rate = static_cast<int>(header[24] | header[25] << 8 | header[26] << 16 | static_cast<unsigned>(header[27]) << 24);
    if ((header[34] | header[35] << 8) != 16 || channels < 1 || channels > 2 || rate < 100) {
        std::fprintf(stderr, "plain_pass reads 16-bit mono or stereo only\n");
        return 1;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const long long frameBytes = 2LL * channels;
    const long long total = (st.st_size - 44) / frameBytes;
    const int blockFrames = (rate + 50) / 100;
    std::vector<float> levels;
    std::vector<short> mins, maxs;
    std::vector<unsigned char> buffer(size_t{1} << 20);
    const long long pieceFrames = static_cast<long long>(buffer.size()) / frameBytes;
    long long sq[2] = {0, 0};
    int lo[2] = {32767, 32767}, hi[2] = {-32768, -32768};
    int inBlock = 0, inEntry = 0;
    for (long long done = 0; done < total;) {
        const long long frames = std::min(pieceFrames, total - done);
        const ssize_t got = ::pread(fd, buffer.data(), static_cast<size_t>(frames * frameBytes), 44 + done * frameBytes);
        if (got != frames * frameBytes) {
            std::perror("pread");
            return 1;
        }
        const unsigned char* p = buffer.data();
        for (long long f = 0; f < frames; ++f) {
            for (int c = 0; c < channels; ++c) {
                short v;
                std::memcpy(&v, p, 2);
                p += 2;
                sq[c] += static_cast<long long>(v) * v;
                lo[c] = std::min<int>(lo[c], v);
                hi[c] = std::max<int>(hi[c], v);
            }
            if (++inBlock == blockFrames) {
                const double ms = static_cast<double>(std::max(sq[0], sq[1])) / (1073741824.0 * blockFrames);
                levels.push_back(ms > 1e-12 ? static_cast<float>(10.0 * std::log10(ms)) : -120.0f);
                sq[0] = sq[1] = 0;
                inBlock = 0;
            }
            if (++inEntry == 256) {
                for (int c = 0; c < channels; ++c) {
                    mins.push_back(static_cast<short>(lo[c]));
                    maxs.push_back(static_cast<short>(hi[c]));
                    lo[c] = 32767;
                    hi[c] = -32768;
                }
                inEntry = 0;
            }
        }
        done += frames;
    }
    double sum = 0;
    for (const float l : levels)
        sum += l;
    for (size_t i = 0; i < mins.size(); ++i)
        sum += mins[i] + maxs[i];
    std::printf("%zu blocks, %zu entries, sum %g\n", levels.size(), mins.size() / static_cast<size_t>(channels), sum);
    return 0;
}
