/*
 * Mixes the playing voices into float stereo, on SDL's audio thread when a device is open,
 * otherwise from the frame loop or Pull. Starting, changing or stopping a voice only posts a
 * command; MixInto takes the posted list, applies it to the voices and then mixes them. Group
 * levels, the voice count and the reports cross between threads as atomics. deviceLock keeps
 * opening and closing apart from mixing without a device, and code that needs both locks takes it
 * before commandLock. Streams hand their samples over through a ring buffer.
 */
#include "engine/audio/AudioMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/audio/AudioStart.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// One request to the mixing side. Starts fill everything, with either `clip` or `stream` set; Stop
// needs only `id`, Update `id` and `settings`, and StopAll nothing more.
struct Command {
    enum Kind { StartClip, StartStream, Stop, Update, StopAll } kind;
    AudioMixer::VoiceId id = 0;
    AudioClipRef clip;
    std::shared_ptr<AudioStream> stream;
    AudioMixer::VoiceSettings settings;
    std::shared_ptr<VoiceReport> report;
};

struct Voice {
    AudioMixer::VoiceId id;
    AudioClipRef clip;
    std::shared_ptr<AudioStream> stream;
    AudioMixer::VoiceSettings settings;
    std::shared_ptr<VoiceReport> report;
    // Frame within the clip, back to 0 at each loop; for a stream, the frames taken so far.
    std::size_t position = 0;
    // Frames played in total, loops included: a looped clip of 100 frames that has played 250 has
    // position 50 and mixed 250.
    std::uint64_t mixed = 0;
    // Only marks the voice. It is erased after the loops over `voices`, so they never lose their
    // place.
    bool finished = false;
};

// Manual mode keeps at most this many commands waiting for a Pull; past it they are applied
// without mixing, so a run without a device and without pulls does not grow without bound.
constexpr std::size_t MAX_WAITING_COMMANDS = 512;

struct MixerState {
    std::mutex commandLock;            // guards `posted` only, for a swap
    std::vector<Command> posted;       // written by the main thread
    std::vector<Command> taken;        // the mixing side's copy
    std::vector<Voice> voices;         // the mixing side only
    std::vector<float> streamScratch;  // the mixing side only
    // In decibels, indexed by group with the master at 0; 0 dB is full level.
    std::atomic<float> levels[3] = {0.0f, 0.0f, 0.0f};
    // Starts at 1 because StopVoice and UpdateVoice take 0 as no voice.
    std::atomic<AudioMixer::VoiceId> nextId{1};
    std::atomic<std::size_t> voiceCount{0};
    std::mutex deviceLock;  // open and close, and Pull against them
    SDL_AudioDeviceID device = 0;
    std::string driver;
    // Without a device: the frame loop's share (main thread only).
    bool byHand = false;
    // Includes the fraction of a frame carried over to the next engine frame.
    double owedFrames = 0;
    std::vector<float> discard;
    EngineHook frameHook;  // in each engine once
};

// Never destroyed: the audio thread may still run while static objects go at exit.
MixerState& S() {
    static MixerState* state = new MixerState();
    return *state;
}

void Post(Command c) {
    auto& s = S();
    std::lock_guard lock(s.commandLock);
    s.posted.push_back(std::move(c));
}

void Finish(Voice& v) {
    v.finished = true;
    if (v.report) v.report->finished.store(true, std::memory_order_release);
}

// Mixing side: takes the posted commands without waiting for the main thread (try_lock), then
// applies them to its own voices.
void ApplyCommands(bool wait) {
    // Without `wait`, a busy lock leaves the commands for the next buffer, so the audio thread
    // does not stall. The swap keeps the lock short and lets both lists reuse their memory.
    auto& s = S();
    {
        std::unique_lock lock(s.commandLock, std::defer_lock);
        if (wait)
            lock.lock();
        else if (!lock.try_lock())
            return;
        s.taken.swap(s.posted);
    }
    for (auto& c : s.taken) {
        switch (c.kind) {
            case Command::StartClip:
            case Command::StartStream: {
                // Commands run in the order posted, so a Stop posted after its Start finds the
                // voice already in the list.
                Voice v{c.id, std::move(c.clip), std::move(c.stream), c.settings,
                        std::move(c.report)};
                if (v.clip && v.clip->Frames() == 0 && !v.settings.loop) {
                    Finish(v);
                    break;
                }
                s.voices.push_back(std::move(v));
                break;
            }
            case Command::Stop:
                for (auto& v : s.voices)
                    if (v.id == c.id) Finish(v);
                break;
            case Command::Update:
                for (auto& v : s.voices)
                    if (v.id == c.id) v.settings = c.settings;
                break;
            case Command::StopAll:
                for (auto& v : s.voices) Finish(v);
                break;
        }
    }
    // Must be empty before the next swap, which hands this list back to the posting side.
    s.taken.clear();
    std::erase_if(s.voices, [](const Voice& v) { return v.finished; });
    s.voiceCount.store(s.voices.size(), std::memory_order_release);
}

// Gains multiply where decibels add: master and group both at -6 dB give about 0.5 * 0.5 = 0.25. A
// voice in the master group gets the master's gain just once.
float GroupGain(AudioGroup g) {
    auto& s = S();
    float master = AudioMixer::GainOf(s.levels[0].load(std::memory_order_relaxed));
    if (g == AudioGroup::Master) return master;
    return master * AudioMixer::GainOf(s.levels[int(g)].load(std::memory_order_relaxed));
}

// Adds the clip to `out` in runs that end at the buffer's or the clip's end. A looped clip of 300
// frames at position 200 fills 1024 frames with runs of 100, 300, 300, 300 and 24, and stops at
// position 24.
void MixClip(Voice& v, float* out, std::size_t frames, float gain) {
    const std::size_t length = v.clip->Frames();
    const float* src = v.clip->Samples();
    std::size_t done = 0;
    while (done < frames && !v.finished) {
        if (v.position >= length) {
            if (v.settings.loop && length > 0) {
                v.position = 0;
            } else {
                Finish(v);
                break;
            }
        }
        std::size_t n = std::min(frames - done, length - v.position);
        const float* in = src + v.position * 2;
        float* o = out + done * 2;
        for (std::size_t i = 0; i < n * 2; ++i) o[i] += in[i] * gain;
        v.position += n;
        done += n;
        v.mixed += n;
    }
    // A clip that has just reached its end without a loop is finished, not waiting for the
    // next buffer.
    if (!v.finished && v.position >= length && !v.settings.loop) Finish(v);
}

void MixStream(Voice& v, float* out, std::size_t frames, float gain) {
    auto& s = S();
    // Grows only for a larger block than before, so the audio thread seldom allocates.
    if (s.streamScratch.size() < frames * 2) s.streamScratch.resize(frames * 2);
    std::size_t got = v.stream->Pop(s.streamScratch.data(), frames);
    for (std::size_t i = 0; i < got * 2; ++i) out[i] += s.streamScratch[i] * gain;
    v.position += got;
    v.mixed += got;
    // A short read from an open stream leaves silence in the rest of the buffer and keeps the
    // voice alive. It ends only when the stream is closed and drained.
    if (got < frames && v.stream->Closed() && v.stream->Available() == 0) Finish(v);
}

void MixInto(float* out, std::size_t frames, bool waitForCommands) {
    auto& s = S();
    ApplyCommands(waitForCommands);
    // Voices add to the buffer, so it has to start at zero.
    std::memset(out, 0, frames * 2 * sizeof(float));
    for (auto& v : s.voices) {
        // A paused voice keeps its position and gets no new report.
        if (v.finished || v.settings.paused) continue;
        float gain = std::clamp(v.settings.volume, 0.0f, 1.0f) * GroupGain(v.settings.group);
        if (v.clip)
            MixClip(v, out, frames, gain);
        else if (v.stream)
            MixStream(v, out, frames, gain);
        if (v.report) {
            v.report->position.store(v.position, std::memory_order_relaxed);
            v.report->mixed.store(v.mixed, std::memory_order_release);
        }
    }
    // Clamped after the sum, not per voice: 0.8 + 0.8 - 0.7 still comes out as 0.9, while 0.8 +
    // 0.8 alone is cut to 1.
    for (std::size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    std::erase_if(s.voices, [](const Voice& v) { return v.finished; });
    s.voiceCount.store(s.voices.size(), std::memory_order_release);
}

// A stereo float frame is 8 bytes, so 8192 bytes make 1024 frames. It passes false so as not to
// wait for the thread that posts.
void DeviceCallback(void*, Uint8* stream, int length) {
    MixInto(reinterpret_cast<float*>(stream), std::size_t(length) / (2 * sizeof(float)), false);
}

// The results index `levels`, so they must keep its order; -1 makes SetFloat and GetFloat return
// false.
int IndexOf(const std::string& name) {
    if (name == "MasterVol") return 0;
    if (name == "MusicVol") return 1;
    if (name == "SoundEffectsVol") return 2;
    return -1;
}

// The caller holds deviceLock. Each successful SDL_InitSubSystem is paired with a quit, here on
// failure or in CloseDevice.
bool TryOpen(MixerState& s) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = AudioMixer::SampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = DeviceCallback;
    // The last 0 allows no change of format: SDL converts for the hardware, so the callback can
    // rely on float stereo at the mixer's rate.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    s.driver = driver ? driver : "";
    // SDL opens devices paused; the callback starts running from here.
    SDL_PauseAudioDevice(s.device, 0);
    audio::DeviceOpened();
    return true;
}

}  // namespace

// At least one frame, so the modulo in Push and Pop never divides by zero.
AudioStream::AudioStream(std::size_t capacityFrames)
    : _buffer(std::max<std::size_t>(capacityFrames, 1) * 2),
      _capacity(std::max<std::size_t>(capacityFrames, 1)) {}

// The counters keep growing, and only the modulo maps them to slots. With capacity 4, write 6 and
// read 3, three frames wait, one more fits, and it goes to slot 6 % 4 = 2. Frames that do not fit
// are left to the caller, who learns the count taken from the result.
std::size_t AudioStream::Push(const float* interleaved, std::size_t frames) {
    std::size_t write = _write.load(std::memory_order_relaxed);
    std::size_t read = _read.load(std::memory_order_acquire);
    std::size_t n = std::min(frames, _capacity - (write - read));
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = ((write + i) % _capacity) * 2;
        _buffer[at] = interleaved[i * 2];
        _buffer[at + 1] = interleaved[i * 2 + 1];
    }
    // Released after the samples are stored, so a reader that sees the new count also sees them.
    _write.store(write + n, std::memory_order_release);
    return n;
}

std::size_t AudioStream::Pop(float* out, std::size_t frames) {
    std::size_t read = _read.load(std::memory_order_relaxed);
    std::size_t write = _write.load(std::memory_order_acquire);
    std::size_t n = std::min(frames, write - read);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = ((read + i) % _capacity) * 2;
        out[i * 2] = _buffer[at];
        out[i * 2 + 1] = _buffer[at + 1];
    }
    // Gives the slots back only once they have been copied out.
    _read.store(read + n, std::memory_order_release);
    return n;
}

std::size_t AudioStream::Available() const {
    return _write.load(std::memory_order_acquire) - _read.load(std::memory_order_acquire);
}

void AudioStream::Clear() {
    _read.store(_write.load(std::memory_order_acquire));
}

float AudioMixer::GainOf(float decibels) {
    // Written as a negation so that NaN is silent too; -80 dB itself counts as silence. Above it,
    // -20 dB gives 0.1.
    if (!(decibels > -80.0f)) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

bool AudioMixer::SetFloat(const std::string& name, float decibels) {
    int i = IndexOf(name);
    if (i < 0) return false;
    S().levels[i].store(decibels);
    return true;
}

bool AudioMixer::GetFloat(const std::string& name, float& decibels) {
    int i = IndexOf(name);
    if (i < 0) return false;
    decibels = S().levels[i].load();
    return true;
}

void AudioMixer::SetGroupLevel(AudioGroup group, float decibels) {
    S().levels[int(group)].store(decibels);
}

float AudioMixer::GroupLevel(AudioGroup group) {
    return S().levels[int(group)].load();
}

bool AudioMixer::OpenDevice() {
    auto& s = S();
    std::lock_guard lock(s.deviceLock);
    if (s.device) return true;
    if (TryOpen(s)) return true;
    // Kept now, because the second attempt can replace SDL's error text.
    std::string first = SDL_GetError();
    // No sound card (or no sound server): the dummy driver still runs an audio thread.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (TryOpen(s)) {
        Log::Info(fmt::format("Audio: no sound device ({}); mixing without output", first));
        return true;
    }
    Log::Warning(fmt::format("Audio: no device could be opened: {}", SDL_GetError()));
    return false;
}

void AudioMixer::CloseDevice() {
    auto& s = S();
    std::lock_guard lock(s.deviceLock);
    if (!s.device) return;
    // SDL waits for a running callback here. That cannot deadlock, as the callback does not take
    // deviceLock. The voices stay, and mixing without a device can carry them on.
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
    s.driver.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioMixer::HasDevice() {
    auto& s = S();
    std::lock_guard lock(s.deviceLock);
    return s.device != 0;
}

std::string AudioMixer::DriverName() {
    auto& s = S();
    std::lock_guard lock(s.deviceLock);
    return s.driver;
}

// While set, the frame loop leaves mixing to Pull. Clearing the debt keeps earlier time from being
// mixed later.
void AudioMixer::SetDrivenByHand(bool byHand) {
    auto& s = S();
    std::lock_guard lock(s.deviceLock);
    s.byHand = byHand;
    s.owedFrames = 0;
}

void AudioMixer::FollowFrameLoop() {
    auto& s = S();
    if (!Engine::HasCurrent()) return;
    s.frameHook.Attach(FramePhase::EndOfFrame, [] {
        auto& st = S();
        std::lock_guard lock(st.deviceLock);
        if (st.device || st.byHand) return;
        st.owedFrames += double(Time::UnscaledDelta()) * SampleRate;
        // If 333.4 frames are owed, 333 are mixed and 0.4 stays for the next engine frame.
        auto frames = std::size_t(st.owedFrames);
        if (frames == 0) return;
        st.owedFrames -= double(frames);
        // A long stall mixes at most a second: what it skipped is gone, as on a real device.
        frames = std::min<std::size_t>(frames, SampleRate);
        st.discard.resize(frames * 2);
        // The samples go nowhere, but mixing moves positions on and finishes voices as a device
        // would.
        MixInto(st.discard.data(), frames, true);
    });
}

bool AudioMixer::Pull(float* out, std::size_t frames) {
    auto& s = S();
    std::lock_guard lock(s.deviceLock);
    // With a device open the voices belong to the audio thread, so nothing is mixed and `out` is
    // left as it was.
    if (s.device) return false;
    MixInto(out, frames, true);
    return true;
}

void AudioMixer::Reset() {
    // With a device, the audio thread carries this out at a later buffer; without one, the end of
    // this method does. Ids are not restarted, so an old id cannot hit a new voice.
    Post({Command::StopAll});
    for (auto& level : S().levels) level.store(0.0f);
    auto& s = S();
    std::lock_guard lock(s.deviceLock);
    s.byHand = false;
    s.owedFrames = 0;
    if (!s.device) ApplyCommands(true);
}

namespace {
// Returns the id at once; the voice itself exists only after the mixing side has applied the
// command.
AudioMixer::VoiceId StartVoice(Command c) {
    auto& s = S();
    AudioMixer::FollowFrameLoop();
    c.id = s.nextId.fetch_add(1);
    AudioMixer::VoiceId id = c.id;
    Post(std::move(c));
    // Held to the end so that no device can open, and start its callback, while this thread
    // applies commands.
    std::lock_guard lock(s.deviceLock);
    if (!s.device) {
        std::size_t waiting;
        {
            // Locked in a scope of its own, because ApplyCommands takes the same non-recursive
            // mutex.
            std::lock_guard commands(s.commandLock);
            waiting = s.posted.size();
        }
        if (waiting > MAX_WAITING_COMMANDS) ApplyCommands(true);
    }
    return id;
}
}  // namespace

AudioMixer::VoiceId AudioMixer::StartClip(AudioClipRef clip, const VoiceSettings& settings,
                                          std::shared_ptr<VoiceReport> report) {
    Command c{Command::StartClip};
    c.clip = std::move(clip);
    c.settings = settings;
    c.report = std::move(report);
    return StartVoice(std::move(c));
}

AudioMixer::VoiceId AudioMixer::StartStream(std::shared_ptr<AudioStream> stream,
                                            const VoiceSettings& settings,
                                            std::shared_ptr<VoiceReport> report) {
    Command c{Command::StartStream};
    c.stream = std::move(stream);
    c.settings = settings;
    c.report = std::move(report);
    return StartVoice(std::move(c));
}

void AudioMixer::StopVoice(VoiceId id) {
    if (id) Post({Command::Stop, id});
}

// Replaces the settings as a whole, so the caller must pass the unchanged ones too. An id whose
// voice has ended matches nothing.
void AudioMixer::UpdateVoice(VoiceId id, const VoiceSettings& settings) {
    if (!id) return;
    Command c{Command::Update, id};
    c.settings = settings;
    Post(std::move(c));
}

// The count after the last commands or mix; a voice just started is missing until its command is
// applied.
std::size_t AudioMixer::VoiceCount() {
    return S().voiceCount.load(std::memory_order_acquire);
}

}  // namespace engine
