// AudioMixer: named groups that sources play through, each with its own
// volume and mute, nested under the mixer's "Master" group (a group's
// loudness is its volume times its parents', zero when any of them is
// muted).
//
//   AudioMixer mixer("KxAudioMixer");
//   mixer.AddGroup("UI");
//   mixer.AddGroup("MUSIC");
//   source->outputAudioMixerGroup = mixer.FindMatchingGroups("UI").front();
//
// Threading: frame thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kx::platform {

class AudioMixerGroup {
 public:
  AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent);

  const std::string& name() const { return name_; }
  // "Master/UI".
  std::string path() const;
  const std::shared_ptr<AudioMixerGroup>& parent() const { return parent_; }

  // 0..1 (clamped).
  float volume() const { return volume_; }
  void SetVolume(float volume);
  bool mute = false;

  // What reaches the speaker: this volume and every parent's, 0 when any is
  // muted.
  float EffectiveVolume() const;

 private:
  std::string name_;
  std::shared_ptr<AudioMixerGroup> parent_;
  float volume_ = 1;
};
using AudioMixerGroupPtr = std::shared_ptr<AudioMixerGroup>;

class AudioMixer {
 public:
  explicit AudioMixer(std::string name = "Mixer");

  const std::string& name() const { return name_; }
  const AudioMixerGroupPtr& master() const { return groups_.front(); }
  // A new group under `parent` (null: under Master). A name already used
  // gives the existing group.
  AudioMixerGroupPtr AddGroup(const std::string& name, AudioMixerGroupPtr parent = nullptr);
  // Groups whose name or path is `name`, in the order they were added.
  std::vector<AudioMixerGroupPtr> FindMatchingGroups(std::string_view name) const;
  const std::vector<AudioMixerGroupPtr>& groups() const { return groups_; }

 private:
  std::string name_;
  std::vector<AudioMixerGroupPtr> groups_;
};

}  // namespace kx::platform
