/*
 * Maps the names and values a layout may use onto the sound components' members. Plain members
 * bind directly, enums go through the name tables, and the clip list has its own pair of functions
 * because file paths must become loaded clips.
 */
#include "app/audio/audio_components.h"

#include <string>
#include <vector>

#include "app/audio/audio_clip_container.h"
#include "app/audio/audio_manager.h"
#include "app/audio/sound_player.h"

namespace kx {

namespace {

// The strings are the spellings layouts use, so renaming one breaks the layouts that hold it.
const ui::EnumNames<AudioManager::PlayMode> kPlayModes = {
    {"First", AudioManager::PlayMode::First},
    {"Random", AudioManager::PlayMode::Random},
    {"Shuffle", AudioManager::PlayMode::Shuffle},
    {"Sequence", AudioManager::PlayMode::Sequence},
};

const ui::EnumNames<AudioManager::AudioBUSEnum> kBuses = {
    {"UI", AudioManager::AudioBUSEnum::UI},
    {"MUSIC", AudioManager::AudioBUSEnum::MUSIC},
    {"VOICE", AudioManager::AudioBUSEnum::VOICE},
    {"VIDEO", AudioManager::AudioBUSEnum::VIDEO},
};

}  // namespace

void RegisterAudioComponents(ui::ComponentRegistry& registry) {
  registry.Register<AudioManager>("AudioManager").Field("vibrationMilliseconds", &AudioManager::vibrationMilliseconds);
  registry.Register<AudioClipContainer>("AudioClipContainer")
      .Field("soundID", &AudioClipContainer::soundID)
      .Field("vibrate", &AudioClipContainer::vibrate)
      .Field("isRandom", &AudioClipContainer::isRandom)
      .Enum("playMode", &AudioClipContainer::playMode, kPlayModes)
      .Field("volume", &AudioClipContainer::volume)
      .Enum("audioBus", &AudioClipContainer::audioBus, kBuses)
      .Custom(
          "audioClipList",
          [](AudioClipContainer& container, const LightJSON::JSONPtr& json, ui::TemplateContext& ctx) {
            std::vector<std::string> files;
            // A value that does not read as a list of strings fails before SetClipFiles, which
            // would otherwise clear the clips already there. A file that cannot be loaded does not
            // fail the field.
            if (!ui::ReadValue(json, files, ctx)) return false;
            container.SetClipFiles(files);
            return true;
          },
          [](const LightJSON::JSONPtr& json, ui::TemplateContext& ctx) {
            // Has no container to fill: it reads into a throwaway list, so the value's form is
            // tested without loading a clip.
            std::vector<std::string> files;
            return ui::ReadValue(json, files, ctx);
          });
  registry.Register<SoundPlayer>("SoundPlayer").Field("SoundId", &SoundPlayer::SoundId);
}

}  // namespace kx
