#include "platform/WaveOutput.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs::platform {

int outputBufferFrames(int rate)
{
    // Doubling while twice the frames still fit in 50 ms (1/20 s) keeps the
    // result above 25 ms; the arithmetic is in 64 bits so INT_MAX cannot wrap.
    constexpr int64_t kMinFrames = 64;
    constexpr int64_t kMaxFrames = 32768; // SDL counts a buffer's frames in 16 bits
    int64_t frames = kMinFrames;
    while (frames < kMaxFrames && frames * 2 * 20 <= static_cast<int64_t>(rate))
        frames *= 2;
    return static_cast<int>(frames);
}

namespace {
using Clock = std::chrono::steady_clock;

enum class SampleKind { Short, Int, Float };

SampleKind kindOf(int sndfileFormat)
{
    switch (sndfileFormat & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
        return SampleKind::Int;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return SampleKind::Float;
    default:
        return SampleKind::Short;
    }
}

SDL_AudioFormat sdlFormatOf(SampleKind kind)
{
    switch (kind) {
    case SampleKind::Int:
        return AUDIO_S32SYS;
    case SampleKind::Float:
        return AUDIO_F32SYS;
    case SampleKind::Short:
        break;
    }
    return AUDIO_S16SYS;
}

int bytesPerSample(SampleKind kind) { return kind == SampleKind::Short ? 2 : 4; }

// A file as libsndfile's virtual IO sees it: the bytes from `base` on, with
// the first four replaced by `magic` when it is set.
//  - libsndfile reads RF64 but not BW64, which is RF64 under another name: the
//    same ds64 and chunks after "BW64" in place of "RF64". Such a file is shown
//    whole, starting with "RF64".
//  - A RIFF file over 4 GiB whose data size field holds only the low 32 bits
//    (or 0xFFFFFFFF) is read by libsndfile to the declared size: minutes of a
//    recording of hours. Its audio bytes, as the caller names them, are shown
//    alone and opened as headerless samples.
struct FileView {
    int fd = -1;
    sf_count_t base = 0; // file offset of the view's first byte
    sf_count_t size = 0; // bytes in the view
    sf_count_t pos = 0;
    const char* magic = nullptr;

    static FileView& of(void* user) { return *static_cast<FileView*>(user); }
    static sf_count_t length(void* user) { return of(user).size; }
    static sf_count_t seek(sf_count_t offset, int whence, void* user)
    {
        FileView& f = of(user);
        const sf_count_t origin = whence == SEEK_CUR ? f.pos : whence == SEEK_END ? f.size : 0;
        if (origin + offset < 0)
            return -1;
        f.pos = origin + offset;
        return f.pos;
    }
    static sf_count_t read(void* out, sf_count_t count, void* user)
    {
        FileView& f = of(user);
        count = std::min(count, std::max<sf_count_t>(f.size - f.pos, 0));
        ssize_t got;
        do
            got = ::pread(f.fd, out, static_cast<size_t>(count), static_cast<off_t>(f.base + f.pos));
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return 0;
        for (sf_count_t i = f.pos; f.magic != nullptr && i < 4 && i < f.pos + got; ++i)
            static_cast<char*>(out)[i - f.pos] = f.magic[i];
        f.pos += got;
        return got;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* user) { return of(user).pos; }
};

// The raw view of the audio bytes a caller names, and the headerless format
// to open it with: the header's format as libsndfile reads it (which a
// wrapped size does not spoil), applied to those bytes.
SNDFILE* openAudioBytes(const std::string& path, const WaveOutput::AudioBytes& audio, FileView& view, SF_INFO& info)
{
    SF_INFO header{};
    SNDFILE* named = sf_open(path.c_str(), SFM_READ, &header);
    if (named == nullptr)
        return nullptr;
    sf_close(named);
    const int subtype = header.format & SF_FORMAT_SUBMASK;
    const int sampleBytes = subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_S8 ? 1
                            : subtype == SF_FORMAT_PCM_16                               ? 2
                            : subtype == SF_FORMAT_PCM_24                               ? 3
                            : subtype == SF_FORMAT_PCM_32 || subtype == SF_FORMAT_FLOAT ? 4
                            : subtype == SF_FORMAT_DOUBLE                               ? 8
                                                                                        : 0;
    if (sampleBytes == 0 || header.channels <= 0 || header.samplerate <= 0)
        return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const int64_t blockAlign = int64_t{sampleBytes} * header.channels;
    view = FileView{};
    view.fd = fd;
    view.base = audio.first;
    view.size = audio.count - audio.count % blockAlign; // a partial last frame does not play
    info = {};
    info.samplerate = header.samplerate;
    info.channels = header.channels;
    info.format = SF_FORMAT_RAW | subtype | SF_ENDIAN_LITTLE;
    SF_VIRTUAL_IO io{&FileView::length, &FileView::seek, &FileView::read, &FileView::write, &FileView::tell};
    return sf_open_virtual(&io, SFM_READ, &info, &view);
}

// BW64, which libsndfile does not know, shown as the RF64 it is; null for
// every other file, which libsndfile opens by name.
SNDFILE* openBw64(const std::string& path, FileView& view, SF_INFO& info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    char magic[4] = {};
    if (::fstat(fd, &st) != 0 || ::pread(fd, magic, 4, 0) != 4 || std::memcmp(magic, "BW64", 4) != 0) {
        ::close(fd);
        return nullptr;
    }
    view = FileView{};
    view.fd = fd;
    view.size = st.st_size;
    view.magic = "RF64";
    info = {};
    SF_VIRTUAL_IO io{&FileView::length, &FileView::seek, &FileView::read, &FileView::write, &FileView::tell};
    return sf_open_virtual(&io, SFM_READ, &info, &view);
}
} // namespace

struct WaveOutput::State {
    SNDFILE* file = nullptr;
    FileView view; // the file behind `file` when it is read through a view
    SF_INFO info{};
    SampleKind kind = SampleKind::Short;
    SDL_AudioDeviceID device = 0;
    bool sdlStarted = false;
    // Shared with the audio thread; read and written under SDL's device lock.
    int64_t position = 0;
    int64_t end = 0;
    bool started = false;
    // Set once the output has taken the range's last frame; the play is over
    // when the frames taken with it have played, at heardBy. Waiting instead
    // for the output to ask for more would add up to a buffer, which at low
    // rates (64 frames at 1 Hz) is far longer than the audio.
    bool handedAll = false;
    Clock::time_point heardBy{};

    ~State()
    {
        if (device != 0)
            SDL_CloseAudioDevice(device); // joins the audio thread
        if (file != nullptr)
            sf_close(file);
        if (view.fd >= 0)
            ::close(view.fd);
        if (sdlStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    sf_count_t read(void* out, sf_count_t count)
    {
        switch (kind) {
        case SampleKind::Int:
            return sf_readf_int(file, static_cast<int*>(out), count);
        case SampleKind::Float:
            return sf_readf_float(file, static_cast<float*>(out), count);
        case SampleKind::Short:
            break;
        }
        return sf_readf_short(file, static_cast<short*>(out), count);
    }

    // SDL's audio thread, with the device lock held.
    static void SDLCALL feed(void* user, Uint8* stream, int length)
    {
        State& s = *static_cast<State*>(user);
        const int frameBytes = bytesPerSample(s.kind) * s.info.channels;
        const sf_count_t wanted = length / frameBytes;
        sf_count_t got = 0;
        if (s.started && s.position < s.end) {
            got = s.read(stream, std::min<sf_count_t>(wanted, s.end - s.position));
            if (got <= 0) {
                got = 0;
                s.end = s.position; // the file holds less than it announced
            }
            s.position += got;
            if (s.position >= s.end) {
                // This buffer starts playing about now; its share of the range
                // lasts got frames.
                s.handedAll = true;
                s.heardBy = Clock::now() + std::chrono::nanoseconds(got * 1'000'000'000 / s.info.samplerate);
            }
        }
        const size_t filled = static_cast<size_t>(got) * static_cast<size_t>(frameBytes);
        std::memset(stream + filled, 0, static_cast<size_t>(length) - filled);
    }
};

WaveOutput::WaveOutput(std::unique_ptr<State> state) : state_(std::move(state)) {}

WaveOutput::~WaveOutput() = default;

WaveOutput::OpenResult WaveOutput::open(const std::string& path, std::unique_ptr<WaveOutput>& out,
                                        const std::optional<AudioBytes>& audio)
{
    auto state = std::make_unique<State>();
    state->file = audio ? openAudioBytes(path, *audio, state->view, state->info)
                        : openBw64(path, state->view, state->info);
    if (state->file == nullptr && !audio) {
        state->info = {};
        state->file = sf_open(path.c_str(), SFM_READ, &state->info);
    }
    if (state->file == nullptr || state->info.samplerate <= 0 || state->info.channels <= 0)
        return OpenResult::CannotReadFile;
    if (state->info.channels > 255)
        return OpenResult::NoSoundDevice;
    state->kind = kindOf(state->info.format);

    // SDL's event subsystem, which audio brings along, would otherwise take
    // over SIGINT and SIGTERM from the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return OpenResult::NoSoundDevice;
    state->sdlStarted = true;

    SDL_AudioSpec want{};
    want.freq = state->info.samplerate;
    want.format = sdlFormatOf(state->kind);
    want.channels = static_cast<Uint8>(state->info.channels);
    want.samples = static_cast<Uint16>(outputBufferFrames(state->info.samplerate));
    want.callback = &State::feed;
    want.userdata = state.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    state->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (state->device == 0)
        return OpenResult::NoSoundDevice;
    out.reset(new WaveOutput(std::move(state)));
    return OpenResult::Ok;
}

int64_t WaveOutput::frames() const { return state_->info.frames; }

int WaveOutput::sampleRate() const { return state_->info.samplerate; }

int64_t WaveOutput::lengthMs() const { return frames() * 1000 / sampleRate(); }

int64_t WaveOutput::frameAt(int64_t ms) const { return ms * sampleRate() / 1000; }

void WaveOutput::play(int64_t startFrame, int64_t endFrame)
{
    State& s = *state_;
    startFrame = std::clamp<int64_t>(startFrame, 0, frames());
    endFrame = std::clamp<int64_t>(endFrame, startFrame, frames());
    SDL_LockAudioDevice(s.device);
    const bool seeked = sf_seek(s.file, startFrame, SEEK_SET) == startFrame;
    s.position = startFrame;
    s.end = seeked ? endFrame : startFrame;
    s.started = true;
    // An empty range has nothing to hand over: over at once.
    s.handedAll = s.position >= s.end;
    s.heardBy = Clock::now();
    SDL_UnlockAudioDevice(s.device);
    SDL_PauseAudioDevice(s.device, 0);
}

bool WaveOutput::playing() const
{
    SDL_LockAudioDevice(state_->device);
    const State& s = *state_;
    const bool result = s.started && !(s.handedAll && Clock::now() >= s.heardBy);
    SDL_UnlockAudioDevice(state_->device);
    return result;
}

int64_t WaveOutput::positionFrame() const
{
    SDL_LockAudioDevice(state_->device);
    const int64_t result = state_->position;
    SDL_UnlockAudioDevice(state_->device);
    return result;
}

} // namespace qs::platform
