#pragma once
// Raw byte input for the WAV reader and the silence probes. The reader walks
// bytes through this interface, so tests can feed it hand-made byte arrays and
// the program a file. Bytes come exactly as stored: no translation of any kind.

#include "core/wave/RecordingFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qs {

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads up to n bytes at the current position and advances past them.
    // Returns how many were read: fewer at the end of the stream or on an error.
    virtual size_t read(void* buffer, size_t n) = 0;
    // Moves to an absolute position; false when pos is negative. A position past
    // the end is allowed: reads there return 0 bytes.
    virtual bool seek(int64_t pos) = 0;
    virtual int64_t position() const = 0;
    // The stream's size when it was opened.
    virtual int64_t size() const = 0;
    // True once a read failed for a reason other than the end of the stream;
    // error() is then that read's errno.
    virtual bool failed() const { return false; }
    virtual int error() const { return 0; }
    // A hint that bytes [pos, pos + n) will be read soon: a file asks the
    // kernel to start reading them now, so reads scattered through a file
    // that is not cached are in flight together. Changes nothing else.
    virtual void willRead(int64_t /*pos*/, int64_t /*n*/) {}
    // True when a read since the last call had to wait for the disk (the
    // bytes were not cached); clears the note.
    virtual bool takeCacheMiss() { return false; }

    // Reads exactly n bytes at pos; false (and nothing promised in buffer) when
    // fewer are there.
    bool readAt(int64_t pos, void* buffer, size_t n);
    // Like readAt, but only when the bytes can be had without waiting for the
    // disk (a file's cached pages): false otherwise. A look ahead, so it
    // leaves the cache-miss note alone; the position may move.
    virtual bool readCached(int64_t pos, void* buffer, size_t n) { return readAt(pos, buffer, n); }
};

class MemoryByteStream final : public ByteStream {
public:
    explicit MemoryByteStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    size_t read(void* buffer, size_t n) override;
    bool seek(int64_t pos) override;
    int64_t position() const override { return pos_; }
    int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
    int64_t pos_ = 0;
};

// A file opened read-only. Reads go through a one-page window, so the silence
// probes (one frame here, a hundred frames a millisecond apart there) cost one
// system call per page rather than one per probe.
class FileByteStream final : public ByteStream {
public:
    // Nothing (errno set) when the file cannot be opened for reading or is no
    // regular file (RecordingFile::open).
    static std::unique_ptr<FileByteStream> open(const std::string& path);
    // Reads through file's descriptor, which it shares: the stream's size is
    // the file's when it was opened.
    static std::unique_ptr<FileByteStream> over(std::shared_ptr<const RecordingFile> file);
    ~FileByteStream() override;
    FileByteStream(const FileByteStream&) = delete;
    FileByteStream& operator=(const FileByteStream&) = delete;

    size_t read(void* buffer, size_t n) override;
    bool seek(int64_t pos) override;
    int64_t position() const override { return pos_; }
    int64_t size() const override { return size_; }
    bool failed() const override { return failed_; }
    int error() const override { return error_; }
    void willRead(int64_t pos, int64_t n) override;
    bool readCached(int64_t pos, void* buffer, size_t n) override;
    bool takeCacheMiss() override { return std::exchange(cacheMiss_, false); }
    int fd() const { return fd_; }
    const std::shared_ptr<const RecordingFile>& file() const { return file_; }

private:
    explicit FileByteStream(std::shared_ptr<const RecordingFile> file);
    bool fill(int64_t pos);

    std::shared_ptr<const RecordingFile> file_;
    int fd_ = -1;
    int64_t size_ = 0;
    int64_t pos_ = 0;
    bool failed_ = false;
    int error_ = 0;
    bool cacheMiss_ = false;
    std::vector<uint8_t> window_;
    int64_t windowStart_ = 0;
    size_t windowLength_ = 0;
};

} // namespace qs
