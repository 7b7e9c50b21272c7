#include "platform/video/video_player.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/log/log.h"
#include "platform/ui/audio/audio_device.h"
#include "platform/ui/audio/audio_stream_playback.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace kx::video {

namespace {

// A picture larger than this is refused rather than decoded.
constexpr int kMaxSide = 4096;

struct DecodedFrame {
  double pts = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

struct VideoPlayer::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  // Written by the worker.
  std::deque<DecodedFrame> frames;
  std::optional<double> length;
  std::optional<std::string> error;
  bool hasSound = false;
  bool soundDone = false;  // the sound decoder has given all it had
  bool endOfStream = false;
  bool seekDone = false;
  // Written by the frame thread; also read by FFmpeg's interrupt check.
  std::atomic<bool> stop{false};
  std::optional<double> seekTo;
  // The worker waits for room or for a seek: what it has not decoded yet
  // is not coming until something is taken.
  std::atomic<bool> idle{false};
  // Made by the frame thread before the worker starts; pushed by the worker.
  std::shared_ptr<platform::AudioStream> sound;
  std::thread worker;

  struct Track {
    AVCodecContext* codec = nullptr;
    int index = -1;
    double timeBase = 0;
    bool done = false;  // drained after the end of the file
  };
  void Run(std::string path);
  bool Decode(AVFormatContext* format, Track& video, Track* audio, SwrContext* resampler);
  bool WantsMore() const;
  void PushPicture(AVFrame* frame, double pts, SwsContext*& scaler, double& skipBefore);
  void PushSound(AVFrame* frame, double pts, SwrContext* resampler);
};

namespace {

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ResamplerFreer {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

double StampSeconds(const AVFrame* frame, double timeBase, double fallback) {
  const int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
  return stamp == AV_NOPTS_VALUE ? fallback : stamp * timeBase;
}

// The decoder and the converter of the file's sound, into the stream's
// format; none when the file has no sound or it cannot be decoded (the
// pictures play all the same).
struct SoundDecoder {
  std::unique_ptr<AVCodecContext, CodecCloser> codec;
  std::unique_ptr<SwrContext, ResamplerFreer> resampler;
  int index = -1;
};

SoundDecoder OpenSound(AVFormatContext* format, int videoStream, const platform::AudioStream& out) {
  SoundDecoder sound;
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoStream, &decoder, 0);
  if (index < 0 || !decoder) return sound;
  std::unique_ptr<AVCodecContext, CodecCloser> codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), format->streams[index]->codecpar) < 0) return sound;
  if (int rc = avcodec_open2(codec.get(), decoder, nullptr); rc < 0) {
    log::Warning("[VideoPlayer] Run - the sound cannot be decoded (" + AvError(rc) + "): pictures only");
    return sound;
  }
  if (codec->ch_layout.nb_channels <= 0) av_channel_layout_default(&codec->ch_layout, 2);
  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, out.channels());
  SwrContext* raw = nullptr;
  const int rc = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, out.frequency(), &codec->ch_layout,
                                     codec->sample_fmt, codec->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&outLayout);
  std::unique_ptr<SwrContext, ResamplerFreer> resampler(raw);
  if (rc < 0 || !resampler || swr_init(resampler.get()) < 0) {
    log::Warning("[VideoPlayer] Run - the sound cannot be converted: pictures only");
    return sound;
  }
  sound.codec = std::move(codec);
  sound.resampler = std::move(resampler);
  sound.index = index;
  return sound;
}

}  // namespace

void VideoPlayer::Shared::Run(std::string path) {
  auto fail = [this](std::string text) {
    std::lock_guard<std::mutex> lock(mutex);
    error = std::move(text);
    changed.notify_all();
  };
  // A stop request ends a blocking open or read at once.
  AVFormatContext* rawFormat = avformat_alloc_context();
  rawFormat->interrupt_callback.callback = [](void* opaque) {
    return static_cast<Shared*>(opaque)->stop.load() ? 1 : 0;
  };
  rawFormat->interrupt_callback.opaque = this;
  if (int rc = avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr); rc < 0) {
    return fail("cannot open " + path + ": " + AvError(rc));
  }
  std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
  if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0) return fail("no stream info: " + AvError(rc));
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return fail("no video stream in " + path);
  std::unique_ptr<AVCodecContext, CodecCloser> codec(avcodec_alloc_context3(decoder));
  avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar);
  if (int rc = avcodec_open2(codec.get(), decoder, nullptr); rc < 0) return fail("cannot decode: " + AvError(rc));
  if (codec->width <= 0 || codec->height <= 0 || codec->width > kMaxSide || codec->height > kMaxSide) {
    return fail("unsupported picture size");
  }
  SoundDecoder soundDecoder = OpenSound(format.get(), stream, *sound);
  Track video{codec.get(), stream, av_q2d(format->streams[stream]->time_base)};
  Track audio;
  if (soundDecoder.codec) {
    audio = Track{soundDecoder.codec.get(), soundDecoder.index, av_q2d(format->streams[soundDecoder.index]->time_base)};
  }
  // Packets of the other streams are not even read into memory.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != video.index && static_cast<int>(i) != audio.index) {
      format->streams[i]->discard = AVDISCARD_ALL;
    }
  }
  double duration = format->duration > 0 ? format->duration / static_cast<double>(AV_TIME_BASE) : 0;
  if (duration <= 0 && format->streams[stream]->duration > 0) duration = format->streams[stream]->duration * video.timeBase;
  {
    std::lock_guard<std::mutex> lock(mutex);
    hasSound = audio.codec != nullptr;
    length = duration;
    changed.notify_all();
  }
  while (Decode(format.get(), video, audio.codec ? &audio : nullptr, soundDecoder.resampler.get())) {
  }
}

// Under `mutex`. The pictures keep a few ahead; with sound, enough sound is
// kept ahead too, so that neither starves while the file brings the other.
bool VideoPlayer::Shared::WantsMore() const {
  if (!hasSound || soundDone) return frames.size() < kQueuedFrames;
  const double buffered = sound->BufferedSeconds();
  if (buffered < kSoundLowSeconds) {
    const size_t bytes = frames.empty() ? 0 : frames.size() * frames.front().rgba.size();
    return frames.size() < kQueuedFrames || (frames.size() < kMaxQueuedFrames && bytes < kMaxQueuedBytes);
  }
  if (buffered >= kSoundHighSeconds) return false;
  return frames.size() < kQueuedFrames;
}

void VideoPlayer::Shared::PushPicture(AVFrame* frame, double pts, SwsContext*& scaler, double& skipBefore) {
  if (pts + 1e-6 < skipBefore) return;
  DecodedFrame decoded;
  decoded.pts = pts;
  decoded.width = frame->width;
  decoded.height = frame->height;
  decoded.rgba.resize(static_cast<size_t>(frame->width) * frame->height * 4);
  scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  std::lock_guard<std::mutex> lock(mutex);
  if (!scaler) {
    error = "cannot convert the pictures";
    changed.notify_all();
    return;
  }
  uint8_t* destination[4] = {decoded.rgba.data(), nullptr, nullptr, nullptr};
  int strides[4] = {frame->width * 4, 0, 0, 0};
  sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, destination, strides);
  if (skipBefore >= 0) {
    seekDone = true;
    skipBefore = -1;
  }
  frames.push_back(std::move(decoded));
  changed.notify_all();
}

void VideoPlayer::Shared::PushSound(AVFrame* frame, double pts, SwrContext* resampler) {
  const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
  if (capacity <= 0) return;
  std::vector<int16_t> samples(static_cast<size_t>(capacity) * static_cast<size_t>(sound->channels()));
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
  const int converted =
      swr_convert(resampler, out, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  // Sound that starts before a seek's target is trimmed by the stream.
  if (converted > 0) sound->Push(samples.data(), static_cast<size_t>(converted), pts);
}

// One pass from the current position to the end of the stream or to a seek
// request; false when the worker should end.
bool VideoPlayer::Shared::Decode(AVFormatContext* format, Track& video, Track* audio, SwrContext* resampler) {
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  SwsContext* scaler = nullptr;
  double skipBefore = -1;
  double nextSound = 0;
  bool flushing = false;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      auto ready = [&] { return stop || seekTo || WantsMore(); };
      // The sound is taken on other threads without this lock: look again
      // now and then rather than wait for a signal.
      while (!ready()) {
        idle = true;
        if (hasSound) {
          changed.wait_for(lock, std::chrono::milliseconds(10));
        } else {
          changed.wait(lock);
        }
      }
      idle = false;
      if (stop || error) break;
      if (seekTo) {
        const double target = *seekTo;
        seekTo.reset();
        frames.clear();
        endOfStream = false;
        soundDone = false;
        lock.unlock();
        av_seek_frame(format, video.index, static_cast<int64_t>(target / video.timeBase), AVSEEK_FLAG_BACKWARD);
        for (Track* track : {&video, audio}) {
          if (!track) continue;
          avcodec_flush_buffers(track->codec);
          track->done = false;
        }
        if (audio) {
          swr_init(resampler);
          sound->Restart(target);
        }
        skipBefore = target;
        nextSound = target;
        flushing = false;
        continue;
      }
    }
    int rc = avcodec_receive_frame(video.codec, frame.get());
    if (rc >= 0) {
      PushPicture(frame.get(), StampSeconds(frame.get(), video.timeBase, 0), scaler, skipBefore);
      continue;
    }
    if (rc == AVERROR_EOF || (flushing && rc < 0)) video.done = true;
    if (audio) {
      rc = avcodec_receive_frame(audio->codec, frame.get());
      if (rc >= 0) {
        const double at = StampSeconds(frame.get(), audio->timeBase, nextSound);
        nextSound = at + static_cast<double>(frame->nb_samples) / std::max(1, frame->sample_rate);
        PushSound(frame.get(), at, resampler);
        continue;
      }
      if ((rc == AVERROR_EOF || (flushing && rc < 0)) && !audio->done) {
        audio->done = true;
        std::lock_guard<std::mutex> lock(mutex);
        soundDone = true;
      }
    }
    if (!flushing) {
      rc = av_read_frame(format, packet.get());
      if (rc < 0) {
        flushing = true;
        avcodec_send_packet(video.codec, nullptr);
        if (audio) avcodec_send_packet(audio->codec, nullptr);
      } else {
        if (packet->stream_index == video.index) {
          avcodec_send_packet(video.codec, packet.get());
        } else if (audio && packet->stream_index == audio->index) {
          avcodec_send_packet(audio->codec, packet.get());
        }
        av_packet_unref(packet.get());
      }
      continue;
    }
    if (!video.done || (audio && !audio->done)) continue;
    // End of the stream: wait for a seek or the stop.
    if (audio) sound->EndOfStream();
    std::unique_lock<std::mutex> lock(mutex);
    endOfStream = true;
    if (skipBefore >= 0) seekDone = true;
    skipBefore = -1;
    changed.notify_all();
    idle = true;
    changed.wait(lock, [&] { return stop || seekTo.has_value(); });
    idle = false;
    if (stop) break;
    flushing = false;
  }
  sws_freeContext(scaler);
  return false;
}

VideoPlayer::VideoPlayer() : picture_(ui::Texture::Solid(2, 2, ui::Color::Bytes(0, 0, 0), "video")) {}

VideoPlayer::~VideoPlayer() { Stop(); }

void VideoPlayer::Play(const std::string& url) {
  Stop();
  std::string path = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
  shared_ = std::make_shared<Shared>();
  // The sound is converted to what will take it: the device, or the
  // player's own silent taking.
  const bool device = platform::AudioDevice::available();
  sound_ = std::make_shared<platform::AudioStream>(device ? platform::AudioDevice::frequency() : kSilentFrequency,
                                                   device ? platform::AudioDevice::outputChannels() : kSilentChannels);
  shared_->sound = sound_;
  shared_->worker = std::thread([shared = shared_.get(), path]() { shared->Run(path); });
  time_ = 0;
  playing_ = true;
  prepared_ = false;
  ended_ = false;
  seeking_ = false;
  hasSound_ = false;
  owedFrames_ = 0;
  soundClock_ = 0;
  soundStalled_ = 0;
  newestPicture_ = -1;
}

void VideoPlayer::Pause() {
  playing_ = false;
  if (sound_) sound_->SetPaused(true);
}

void VideoPlayer::Resume() {
  if (!shared_) return;
  playing_ = true;
  if (sound_ && !seeking_) sound_->SetPaused(false);
}

void VideoPlayer::Stop() {
  // The mixing thread lets go of the stream first, then the worker ends.
  playback_.reset();
  if (!shared_) return;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop.store(true);
    shared_->changed.notify_all();
  }
  if (shared_->worker.joinable()) shared_->worker.join();
  shared_.reset();
  playing_ = false;
  prepared_ = false;
  seeking_ = false;
  hasSound_ = false;
  time_ = 0;
}

void VideoPlayer::Seek(double seconds) {
  if (!shared_) return;
  const double length = Length();
  if (seconds < 0) seconds = 0;
  if (length > 0 && seconds > length) seconds = length;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->seekTo = seconds;
  shared_->seekDone = false;
  shared_->frames.clear();
  shared_->changed.notify_all();
  // The sound waits for the pictures of the new position.
  sound_->SetPaused(true);
  sound_->Restart(seconds);
  owedFrames_ = 0;
  soundClock_ = seconds;
  soundStalled_ = 0;
  newestPicture_ = -1;
  time_ = seconds;
  seeking_ = true;
  ended_ = false;
}

bool VideoPlayer::IsLoaded() const { return shared_ != nullptr; }
bool VideoPlayer::IsPlaying() const { return shared_ && playing_; }
bool VideoPlayer::IsPrepared() const { return prepared_; }
double VideoPlayer::Time() const { return time_; }
bool VideoPlayer::HasSound() const { return hasSound_; }
bool VideoPlayer::SoundAudible() const { return playback_ && playback_->audible(); }

double VideoPlayer::Length() const {
  if (!shared_) return 0;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->length.value_or(0);
}

// The clock while there is sound; the caller holds no lock, since taking
// the sound may wait for the worker.
void VideoPlayer::FollowSound(double deltaSeconds) {
  if (!SoundAudible()) {
    // Nobody hears it: take what this frame's time covers, waiting for the
    // worker as the pictures do, so a virtual clock plays it all.
    owedFrames_ += deltaSeconds * sound_->frequency();
    const auto frames = static_cast<size_t>(owedFrames_);
    owedFrames_ -= static_cast<double>(frames);
    // No wait where the file has no sound (see below), and none once the
    // worker is idle without having brought it.
    if (newestPicture_ <= time_ + kSoundLowSeconds) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kFrameWaitSeconds);
      while (!sound_->WaitFor(frames, 0.005) && !shared_->idle && std::chrono::steady_clock::now() < deadline) {
      }
    }
    // Sound that was late is taken with the next frame, so a worker that
    // fell behind does not leave the clock behind; a gap in the file's
    // sound is not owed.
    const size_t taken = sound_->Discard(frames);
    owedFrames_ = std::min(owedFrames_ + static_cast<double>(frames - taken), 0.1 * sound_->frequency());
  }
  const double clock = sound_->Clock();
  if (sound_->Ended()) {
    time_ = std::max(time_ + deltaSeconds, clock);
  } else if (clock > soundClock_ + 1e-9) {
    soundStalled_ = 0;
    if (clock + deltaSeconds < time_) {
      // The pictures ran on while the sound was missing: drop the sound
      // they have passed.
      sound_->SkipTo(time_);
    } else {
      time_ = clock;
    }
  } else {
    // No sound this frame. When the worker has pictures well past the clock
    // while the sound is missing, the file has no sound here (a track that
    // ended early): the pictures go on without it. Otherwise they wait for
    // it, but not for ever.
    soundStalled_ += deltaSeconds;
    if (soundStalled_ > kSoundStallSeconds || newestPicture_ > time_ + kSoundLowSeconds) time_ += deltaSeconds;
  }
  soundClock_ = sound_->Clock();
}

void VideoPlayer::Tick(double deltaSeconds) {
  if (!shared_) return;
  if (playback_) playback_->Update();
  if (prepared_ && hasSound_ && playing_ && !seeking_) FollowSound(deltaSeconds);
  std::optional<std::string> error;
  bool justPrepared = false, seekCompleted = false, ended = false;
  std::optional<DecodedFrame> shown;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (!prepared_ && !shared_->error) {
      shared_->changed.wait_for(lock, std::chrono::duration<double>(kOpenWaitSeconds),
                                [&] { return shared_->length || shared_->error; });
    }
    if (shared_->error) {
      error = shared_->error;
    } else if (shared_->length) {
      if (!prepared_) {
        justPrepared = prepared_ = true;
        hasSound_ = shared_->hasSound;
      }
      // With sound, FollowSound has moved the clock already.
      if (playing_ && !seeking_ && !hasSound_) time_ += deltaSeconds;
      const double due = time_;
      // The picture due must be there unless the stream ended.
      shared_->changed.wait_for(lock, std::chrono::duration<double>(kFrameWaitSeconds), [&] {
        return shared_->error || shared_->endOfStream ||
               (!shared_->frames.empty() && (shared_->frames.size() >= kQueuedFrames || shared_->frames.back().pts >= due));
      });
      if (seeking_ && shared_->seekDone) {
        seeking_ = false;
        seekCompleted = true;
      }
      while (!shared_->frames.empty() && shared_->frames.front().pts <= due + 1e-6) {
        shown = std::move(shared_->frames.front());
        shared_->frames.pop_front();
      }
      if (shown) shared_->changed.notify_all();
      newestPicture_ = shared_->frames.empty() ? -1 : shared_->frames.back().pts;
      const double length = *shared_->length;
      // The end waits for the sound to have been played out as well.
      const bool soundDone = !hasSound_ || sound_->Ended() || soundStalled_ > kSoundStallSeconds;
      if (shared_->endOfStream && shared_->frames.empty() && !seeking_ && playing_ && !ended_ && soundDone &&
          (length <= 0 || time_ >= length - 1e-3 || !shown)) {
        ended = ended_ = true;
        if (length > 0) time_ = length;
      }
    }
  }
  if (shown) picture_->Update(shown->width, shown->height, std::move(shown->rgba));
  if (justPrepared && hasSound_) {
    playback_ = std::make_unique<platform::AudioStreamPlayback>(
        sound_, soundGroup ? soundGroup : platform::AudioStreamPlayback::DefaultGroup());
    sound_->SetPaused(!playing_);
  }
  if (seekCompleted && hasSound_) sound_->SetPaused(!playing_);
  if (error) {
    log::Error("[VideoPlayer] Tick - " + *error);
    Stop();
    OnError.Raise(*error);
    return;
  }
  if (justPrepared) OnPrepared.Raise();
  if (seekCompleted) OnSeekCompleted.Raise();
  if (ended) {
    playing_ = false;
    OnEndReached.Raise();
  }
}

std::unique_ptr<IVideoPlayer> NewVideoPlayer() {
  if (const VideoPlayerFactory& factory = VideoPlayerFactorySlot::Current()) return factory();
  return std::make_unique<VideoPlayer>();
}

}  // namespace kx::video
