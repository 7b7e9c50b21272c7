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

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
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
  bool endOfStream = false;
  bool seekDone = false;
  // Written by the frame thread; also read by FFmpeg's interrupt check.
  std::atomic<bool> stop{false};
  std::optional<double> seekTo;
  std::thread worker;

  void Run(std::string path);
  bool Decode(AVFormatContext* format, AVCodecContext* codec, int stream, double timeBase);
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
  const double timeBase = av_q2d(format->streams[stream]->time_base);
  double duration = format->duration > 0 ? format->duration / static_cast<double>(AV_TIME_BASE) : 0;
  if (duration <= 0 && format->streams[stream]->duration > 0) duration = format->streams[stream]->duration * timeBase;
  {
    std::lock_guard<std::mutex> lock(mutex);
    length = duration;
    changed.notify_all();
  }
  while (Decode(format.get(), codec.get(), stream, timeBase)) {
  }
}

// One pass from the current position to the end of the stream or to a seek
// request; false when the worker should end.
bool VideoPlayer::Shared::Decode(AVFormatContext* format, AVCodecContext* codec, int stream, double timeBase) {
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  SwsContext* scaler = nullptr;
  double skipBefore = -1;
  bool flushing = false;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return stop || seekTo || frames.size() < kQueuedFrames; });
      if (stop) break;
      if (seekTo) {
        const double target = *seekTo;
        seekTo.reset();
        frames.clear();
        endOfStream = false;
        lock.unlock();
        av_seek_frame(format, stream, static_cast<int64_t>(target / timeBase), AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec);
        skipBefore = target;
        flushing = false;
        continue;
      }
    }
    int rc = avcodec_receive_frame(codec, frame.get());
    if (rc == AVERROR(EAGAIN) && !flushing) {
      rc = av_read_frame(format, packet.get());
      if (rc < 0) {
        flushing = true;
        avcodec_send_packet(codec, nullptr);
      } else {
        if (packet->stream_index == stream) avcodec_send_packet(codec, packet.get());
        av_packet_unref(packet.get());
      }
      continue;
    }
    if (rc < 0) {
      // End of the stream: wait for a seek or the stop.
      std::unique_lock<std::mutex> lock(mutex);
      endOfStream = true;
      if (skipBefore >= 0) seekDone = true;
      skipBefore = -1;
      changed.notify_all();
      changed.wait(lock, [&] { return stop || seekTo.has_value(); });
      if (stop) break;
      flushing = false;
      avcodec_flush_buffers(codec);
      continue;
    }
    const int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    const double pts = stamp == AV_NOPTS_VALUE ? 0 : stamp * timeBase;
    if (pts + 1e-6 < skipBefore) continue;
    DecodedFrame decoded;
    decoded.pts = pts;
    decoded.width = frame->width;
    decoded.height = frame->height;
    decoded.rgba.resize(static_cast<size_t>(frame->width) * frame->height * 4);
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                  nullptr);
    if (!scaler) {
      std::lock_guard<std::mutex> lock(mutex);
      error = "cannot convert the pictures";
      changed.notify_all();
      break;
    }
    uint8_t* destination[4] = {decoded.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame->width * 4, 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, destination, strides);
    std::lock_guard<std::mutex> lock(mutex);
    if (skipBefore >= 0) {
      seekDone = true;
      skipBefore = -1;
    }
    frames.push_back(std::move(decoded));
    changed.notify_all();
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
  shared_->worker = std::thread([shared = shared_.get(), path]() { shared->Run(path); });
  time_ = 0;
  playing_ = true;
  prepared_ = false;
  ended_ = false;
  seeking_ = false;
}

void VideoPlayer::Pause() { playing_ = false; }
void VideoPlayer::Resume() {
  if (shared_) playing_ = true;
}

void VideoPlayer::Stop() {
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
  time_ = seconds;
  seeking_ = true;
  ended_ = false;
}

bool VideoPlayer::IsLoaded() const { return shared_ != nullptr; }
bool VideoPlayer::IsPlaying() const { return shared_ && playing_; }
bool VideoPlayer::IsPrepared() const { return prepared_; }
double VideoPlayer::Time() const { return time_; }

double VideoPlayer::Length() const {
  if (!shared_) return 0;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->length.value_or(0);
}

void VideoPlayer::Tick(double deltaSeconds) {
  if (!shared_) return;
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
      if (!prepared_) justPrepared = prepared_ = true;
      if (playing_ && !seeking_) time_ += deltaSeconds;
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
      const double length = *shared_->length;
      if (shared_->endOfStream && shared_->frames.empty() && !seeking_ && playing_ && !ended_ &&
          (length <= 0 || time_ >= length - 1e-3 || !shown)) {
        ended = ended_ = true;
        if (length > 0) time_ = length;
      }
    }
  }
  if (shown) picture_->Update(shown->width, shown->height, std::move(shown->rgba));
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
