// The floor under a cold silence scan: reading, from a file that is not
// cached, the pages the scan reads and nothing else, all asked for at once so
// the disk has every request in hand. No parsing, no judging.
//
//   probe_floor FILE [PAGES]
//
// PAGES lists the byte offsets of the pages to read, one a line (the bench
// takes them from a traced warm scan, so they are exactly the scan's). Without
// it: the page of the frame on each whole second of a CD recording, the one
// probe most seconds need.

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: probe_floor FILE [PAGES]\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    constexpr long long kHeader = 44, kSecond = 176400, kPage = 4096;
    std::vector<long long> pages;
    if (argc == 3) {
        std::ifstream list(argv[2]);
        for (long long at; list >> at;)
            pages.push_back(at / kPage * kPage);
    } else {
        for (long long at = kHeader; at < st.st_size; at += kSecond)
            pages.push_back(at / kPage * kPage);
    }
    for (const long long page : pages)
        ::posix_fadvise(fd, page, kPage, POSIX_FADV_WILLNEED);
    char buffer[kPage];
    long long sum = 0;
    for (const long long page : pages)
        sum += ::pread(fd, buffer, kPage, page);
    std::printf("%zu pages, %lld bytes read\n", pages.size(), sum);
    return 0;
}
