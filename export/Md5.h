#pragma once
// MD5 (RFC 1321), the digest a FLAC stream's STREAMINFO carries of its
// samples; here only to tell whether a FLAC file already holds a track.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qs {

class Md5 {
public:
    void add(const uint8_t* bytes, std::size_t count);
    std::array<uint8_t, 16> finish(); // once; the object is spent afterwards

private:
    void block(const uint8_t* p);

    uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint64_t length_ = 0; // bytes added
    uint8_t pending_[64] = {};
    std::size_t pendingCount_ = 0;
};

} // namespace qs
