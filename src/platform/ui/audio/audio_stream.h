// AudioStream: sound that arrives while it plays (a video's track), as
// interleaved signed 16-bit sample frames in one fixed format. A producer
// pushes decoded pieces stamped with their position; a consumer (the sound
// device's mixing thread, or the frame thread when there is no device)
// pulls them in order. The stream's clock is the position of the next frame
// to be pulled, so whoever shows pictures beside the sound can follow what
// has actually been played.
//
// A pull finds silence where no sound is buffered (an underrun, counted) or
// while paused; neither moves the clock. Every pulled frame goes into a
// running count and checksum, so a test can tell that the whole track was
// played once, in order.
//
// Threading: every operation from any thread, under the stream's own lock;
// Pull never waits, so it is safe on a mixing thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace kx::platform {

class AudioStream {
 public:
  AudioStream(int frequency, int channels);

  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

  // --- producer ---
  // `frames` sample frames (frames * channels values) starting at `position`
  // seconds. Pieces older than the clock are trimmed to it.
  void Push(const int16_t* samples, size_t frames, double position);
  // No more pieces will come until the next Restart.
  void EndOfStream();

  // --- consumer ---
  // Fills `frames` frames of `out`: buffered sound first, silence for the
  // rest. Returns the frames of sound taken.
  size_t Pull(int16_t* out, size_t frames);
  // Takes `frames` frames without handing them out (a consumer that cannot
  // be heard); returns the frames taken.
  size_t Discard(size_t frames);
  // Waits (at most `seconds`) until `frames` frames are buffered or the
  // stream has ended; true when they are.
  bool WaitFor(size_t frames, double seconds);

  // --- control ---
  // Drops everything buffered and sets the clock (a new start or a seek).
  void Restart(double position);
  // Drops buffered sound that lies before `position` (the pictures ran on
  // while the sound was missing).
  void SkipTo(double position);
  void SetPaused(bool paused);

  // --- state ---
  double Clock() const;
  double BufferedSeconds() const;
  bool Ended() const;                // ended and nothing buffered
  size_t underruns() const;          // pulls that found too little sound
  uint64_t consumedFrames() const;   // since the stream was made
  uint64_t consumedChecksum() const;

  // The running checksum of `count` values following `checksum` (the same
  // fold Pull applies), so that a reference decode can be compared.
  static uint64_t Fold(uint64_t checksum, const int16_t* values, size_t count);
  static constexpr uint64_t kChecksumSeed = 1469598103934665603ull;

 private:
  struct Piece {
    double position = 0;
    std::vector<int16_t> samples;
    size_t offset = 0;  // values already taken
  };
  size_t Take(int16_t* out, size_t frames);
  size_t BufferedFramesLocked() const;

  const int frequency_;
  const int channels_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> pieces_;
  double clock_ = 0;
  bool paused_ = false;
  bool ended_ = false;
  size_t underruns_ = 0;
  uint64_t consumed_ = 0;
  uint64_t checksum_ = kChecksumSeed;
};

}  // namespace kx::platform
