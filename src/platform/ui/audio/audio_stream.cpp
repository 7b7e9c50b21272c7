/*
 * Queues timestamped pieces of 16-bit sound between a producer and a consumer, and derives the
 * clock from what has been taken out. Push trims what overlaps the clock or the last piece and
 * appends the rest; Pull and Discard both end in Take, which empties the pieces front to back and
 * moves clock, count and checksum together. One mutex guards the changing state, and Take and
 * BufferedFramesLocked rely on their caller holding it, since it cannot be locked twice. WaitFor
 * sleeps on the condition variable that Push, EndOfStream and Restart signal.
 */
#include "platform/ui/audio/audio_stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace kx::platform {

// Both values are raised to at least 1 because the frame arithmetic below divides by them.
AudioStream::AudioStream(int frequency, int channels)
    : frequency_(std::max(1, frequency)), channels_(std::max(1, channels)) {}

uint64_t AudioStream::Fold(uint64_t checksum, const int16_t* values, size_t count) {
  // FNV-1a over the values' little-endian bytes: any change of order, value
  // or count shows.
  for (size_t i = 0; i < count; ++i) {
    // The unsigned cast keeps the shift below free of sign bits: -2 becomes 0xFFFE and is folded
    // as 0xFE, then 0xFF.
    const auto v = static_cast<uint16_t>(values[i]);
    checksum = (checksum ^ (v & 0xff)) * 1099511628211ull;
    checksum = (checksum ^ (v >> 8)) * 1099511628211ull;
  }
  return checksum;
}

void AudioStream::Push(const int16_t* samples, size_t frames, double position) {
  if (!samples || frames == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  size_t skip = 0;
  if (position < clock_) {
    // With the clock at 1.0 s, a piece stamped 0.9 s at 48000 Hz loses its first 4800 frames and
    // is restamped 1.0 s; a piece of 4800 frames or fewer is dropped whole.
    skip = static_cast<size_t>(std::llround((clock_ - position) * frequency_));
    if (skip >= frames) return;
    position += static_cast<double>(skip) / frequency_;
  }
  // Pieces must follow each other: one that starts before the end of the
  // last one buffered (a decoder that repeats itself) loses its overlap.
  if (!pieces_.empty()) {
    const Piece& last = pieces_.back();
    const double lastEnd =
        last.position + static_cast<double>(last.samples.size() / static_cast<size_t>(channels_)) / frequency_;
    // Half a frame of tolerance keeps rounding in the timestamps from counting as overlap. A piece
    // that starts later than the last end keeps its own position, so a gap stays in the timeline.
    if (position < lastEnd - 0.5 / frequency_) {
      const auto overlap = static_cast<size_t>(std::llround((lastEnd - position) * frequency_));
      skip += overlap;
      if (skip >= frames) return;
      position = lastEnd;
    }
  }
  Piece piece;
  piece.position = position;
  const size_t channels = static_cast<size_t>(channels_);
  piece.samples.assign(samples + skip * channels, samples + frames * channels);
  pieces_.push_back(std::move(piece));
  changed_.notify_all();
}

void AudioStream::EndOfStream() {
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

size_t AudioStream::Take(int16_t* out, size_t frames) {
  const size_t channels = static_cast<size_t>(channels_);
  size_t taken = 0;
  while (taken < frames && !pieces_.empty()) {
    Piece& piece = pieces_.front();
    const size_t left = (piece.samples.size() - piece.offset) / channels;
    const size_t n = std::min(left, frames - taken);
    const int16_t* from = piece.samples.data() + piece.offset;
    // Discard passes a null out: nothing is copied, but the frames still count and enter the
    // checksum.
    if (out) std::memcpy(out + taken * channels, from, n * channels * sizeof(int16_t));
    checksum_ = Fold(checksum_, from, n * channels);
    consumed_ += n;
    taken += n;
    piece.offset += n * channels;
    // Computed from the piece's own position rather than added up, so the clock jumps over gaps
    // between pieces and rounding errors do not accumulate.
    clock_ = piece.position + static_cast<double>(piece.offset / channels) / frequency_;
    if (piece.offset >= piece.samples.size()) pieces_.pop_front();
  }
  return taken;
}

size_t AudioStream::Pull(int16_t* out, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t taken = 0;
  if (!paused_) {
    taken = Take(out, frames);
    // Counted once per short pull, however many frames are missing; a paused or ended stream is
    // expected to fall silent.
    if (taken < frames && !ended_) ++underruns_;
  }
  if (out && taken < frames) {
    std::memset(out + taken * static_cast<size_t>(channels_), 0,
                (frames - taken) * static_cast<size_t>(channels_) * sizeof(int16_t));
  }
  if (taken > 0) changed_.notify_all();
  return taken;
}

size_t AudioStream::Discard(size_t frames) { return Pull(nullptr, frames); }

bool AudioStream::WaitFor(size_t frames, double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait also succeeds when the stream ends, so the amount is checked again: an ended stream
  // with too few frames gives false.
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return BufferedFramesLocked() >= frames || ended_; }) &&
         BufferedFramesLocked() >= frames;
}

void AudioStream::Restart(double position) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The pause state, underruns, count and checksum survive a restart.
  pieces_.clear();
  clock_ = position;
  ended_ = false;
  changed_.notify_all();
}

void AudioStream::SkipTo(double position) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t channels = static_cast<size_t>(channels_);
  while (!pieces_.empty()) {
    Piece& piece = pieces_.front();
    const double at = piece.position + static_cast<double>(piece.offset / channels) / frequency_;
    const size_t left = (piece.samples.size() - piece.offset) / channels;
    const auto behind = static_cast<long long>(std::llround((position - at) * frequency_));
    if (behind <= 0) break;
    // A piece wholly behind the target goes and the next is examined; otherwise only its offset
    // moves. Frames skipped here enter neither the count nor the checksum.
    if (static_cast<size_t>(behind) >= left) {
      pieces_.pop_front();
      continue;
    }
    piece.offset += static_cast<size_t>(behind) * channels;
    break;
  }
  // The clock never moves back here, even when position lies behind it.
  clock_ = std::max(clock_, position);
}

void AudioStream::SetPaused(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = paused;
}

size_t AudioStream::BufferedFramesLocked() const {
  size_t values = 0;
  for (const Piece& piece : pieces_) values += piece.samples.size() - piece.offset;
  return values / static_cast<size_t>(channels_);
}

double AudioStream::Clock() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clock_;
}

double AudioStream::BufferedSeconds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<double>(BufferedFramesLocked()) / frequency_;
}

bool AudioStream::Ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_ && pieces_.empty();
}

size_t AudioStream::underruns() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return underruns_;
}

uint64_t AudioStream::consumedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return consumed_;
}

uint64_t AudioStream::consumedChecksum() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return checksum_;
}

}  // namespace kx::platform
