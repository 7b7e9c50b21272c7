// AudioClip: a sound loaded from a WAV or OGG file, decoded into the device's
// format. Without a device a clip is still made (silent) with its length
// read from the file where it can be (WAV), so play timing stays right.
#pragma once

#include <memory>
#include <string>

struct Mix_Chunk;

namespace kx::platform {

class AudioClip;
using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioClip {
 public:
  // A file path; a relative path is read below the app's assets folder.
  // Null (and an error line) when the file is missing or is not a sound.
  static AudioClipPtr Load(const std::string& path);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // The file name without folder and extension.
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  // Seconds.
  double length() const { return length_; }
  // Has samples to play (false: silent).
  bool loaded() const { return chunk_ != nullptr; }
  Mix_Chunk* chunk() const { return chunk_; }

  // Internal (AudioDevice::Close).
  static void ReleaseAllSamples();

 private:
  AudioClip() = default;
  std::string name_;
  std::string path_;
  double length_ = 0;
  Mix_Chunk* chunk_ = nullptr;
};

}  // namespace kx::platform
