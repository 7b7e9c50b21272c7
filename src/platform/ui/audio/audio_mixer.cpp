/*
 * Builds a tree of volume groups and computes the loudness a source gets from it. AudioMixer keeps
 * its groups in a flat list, while each group points up to its parent. Volumes are multiplied on
 * request, so a change applies at the next query.
 */
#include "platform/ui/audio/audio_mixer.h"

#include <algorithm>

namespace kx::platform {

AudioMixerGroup::AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent)
    : name_(std::move(name)), parent_(std::move(parent)) {}

std::string AudioMixerGroup::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

void AudioMixerGroup::SetVolume(float volume) { volume_ = std::clamp(volume, 0.0f, 1.0f); }

float AudioMixerGroup::EffectiveVolume() const {
  float v = 1;
  // Volume 0.5 under a parent at 0.8 gives 0.4; one muted ancestor ends the walk with 0.
  for (const AudioMixerGroup* g = this; g; g = g->parent_.get()) {
    if (g->mute) return 0;
    v *= g->volume_;
  }
  return v;
}

AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {
  // Must stay first, since master() returns the front entry.
  groups_.push_back(std::make_shared<AudioMixerGroup>("Master", nullptr));
}

AudioMixerGroupPtr AudioMixer::AddGroup(const std::string& name, AudioMixerGroupPtr parent) {
  for (const auto& g : groups_) {
    // Names are unique across the mixer, and an existing group keeps its old parent whatever was
    // passed.
    if (g->name() == name) return g;
  }
  auto group = std::make_shared<AudioMixerGroup>(name, parent ? std::move(parent) : master());
  groups_.push_back(group);
  return group;
}

std::vector<AudioMixerGroupPtr> AudioMixer::FindMatchingGroups(std::string_view name) const {
  std::vector<AudioMixerGroupPtr> out;
  for (const auto& g : groups_) {
    if (g->name() == name || g->path() == name) out.push_back(g);
  }
  return out;
}

}  // namespace kx::platform
