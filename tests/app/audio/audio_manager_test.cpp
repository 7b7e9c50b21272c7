/*
 * Tests AudioManager together with its clip containers, the sound player, the stored switches and
 * vibration, all on a headless engine. A typical test starts a manager, creates containers on
 * their own elements, steps the driver so that they register, and then plays ids. What happened is
 * read from the last played clip, the recorded vibrations or the captured log. Clips are silent
 * WAV files in a temporary folder that also serves as the data folder for the preferences, so a
 * test starts with nothing stored.
 */
#include "app/audio/audio_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/audio/audio_clip_container.h"
#include "app/audio/audio_components.h"
#include "app/audio/sound_player.h"
#include "app/core/pref_keys.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/haptics/vibration.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/audio/audio_stream_playback.h"
#include "platform/ui/templates/template_library.h"
#include "testing/temp_dir.h"

namespace kx {
namespace {

using platform::AppFolders;
using platform::AudioClip;
using platform::AudioClipPtr;
using platform::PlayerPrefs;
using Mode = AudioManager::PlayMode;

// A short silent 16-bit mono WAV file.
void WriteWav(const std::string& path) {
  // 441 samples at 44100 Hz last 10 ms; at two bytes each they take 882 data bytes.
  const uint32_t samples = 441;
  const uint32_t dataBytes = samples * 2;
  std::ofstream out(path, std::ios::binary);
  // Both helpers write the host's byte order. RIFF fields are little-endian, so the files rely on
  // a little-endian host.
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file: 36 remaining header bytes plus 882 of
  // data give 918.
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  // Size of the format chunk, followed by its fields: PCM, one channel, sample rate, bytes per
  // second (88200), bytes per sample frame and bits per sample.
  u32(16);
  u16(1);
  u16(1);
  u32(44100);
  u32(44100 * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  std::string zeros(dataBytes, '\0');
  out.write(zeros.data(), dataBytes);
}

class AudioTest : public ::testing::Test {
 protected:
  // The data path is redirected before the preferences instance is dropped, so the next use of
  // PlayerPrefs starts from the temporary folder.
  AudioTest() {
    AppFolders::SetPersistentDataPath(dir.path());
    PlayerPrefs::ResetInstance();
    platform::Vibration::Install(&vibration);
  }
  // Members are destroyed after this body, so the engine and its audio components go away with the
  // recorder already uninstalled.
  ~AudioTest() override {
    platform::Vibration::Install(nullptr);
    PlayerPrefs::ResetInstance();
    AppFolders::Reset();
  }

  // The file stem doubles as the clip's name, which the tests compare with
  // lastPlayedClip()->name(). A failed load is recorded as a test failure, and the null clip still
  // goes back to the caller.
  AudioClipPtr Clip(const std::string& name) {
    std::string path = (dir.path() / (name + ".wav")).string();
    WriteWav(path);
    AudioClipPtr clip = AudioClip::Load(path);
    EXPECT_TRUE(clip) << path;
    return clip;
  }

  // A manager on its own element, started.
  AudioManager* StartManager() {
    AudioManager* manager = engine.CreateElement("AudioManager")->AddComponent<AudioManager>();
    // A fixed seed makes the shuffled and random picks repeatable from run to run.
    manager->SeedRandom(7);
    driver.Step();
    return manager;
  }

  // The container is not registered yet on return. Callers step the driver before they play its
  // id, and may still change fields such as volume until then.
  AudioClipContainer* Container(int32_t id, std::vector<AudioClipPtr> clips, Mode mode = Mode::First,
                                bool vibrate = true) {
    auto* container = engine.CreateElement("Sound" + std::to_string(id))->AddComponent<AudioClipContainer>();
    container->soundID = id;
    container->audioClipList = std::move(clips);
    container->playMode = mode;
    container->vibrate = vibrate;
    return container;
  }

  // Notes the last played clip after each call, with an empty name while there is none. A call
  // that plays nothing repeats the previous name, because the manager keeps its last clip.
  std::vector<std::string> PlayNames(AudioManager* manager, int32_t id, int times) {
    std::vector<std::string> names;
    for (int i = 0; i < times; ++i) {
      manager->Play(id);
      names.push_back(manager->lastPlayedClip() ? manager->lastPlayedClip()->name() : "");
    }
    return names;
  }

  // Members are destroyed from the bottom up: the driver before the engine it refers to, and the
  // engine before the recorder and the folder.
  testing::TempDir dir;
  platform::RecordingVibration vibration;
  Engine engine;
  HeadlessDriver driver{engine};
};

TEST_F(AudioTest, SequenceCyclesThroughClipsInOrder) {
  AudioManager* manager = StartManager();
  Container(29, {Clip("one"), Clip("two"), Clip("three")}, Mode::Sequence);
  driver.Step();
  // Seven plays of three clips wrap around twice, at plays 4 and 7.
  EXPECT_EQ(PlayNames(manager, 29, 7),
            (std::vector<std::string>{"one", "two", "three", "one", "two", "three", "one"}));
}

TEST_F(AudioTest, ShufflePlaysEveryClipOncePerCycle) {
  AudioManager* manager = StartManager();
  Container(43, {Clip("a"), Clip("b"), Clip("c")}, Mode::Shuffle);
  driver.Step();
  for (int cycle = 0; cycle < 5; ++cycle) {
    std::vector<std::string> names = PlayNames(manager, 43, 3);
    // The order inside a cycle is free, so it is sorted away: "b", "c", "a" passes, while "a",
    // "a", "c" fails.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"})) << "cycle " << cycle;
  }
}

TEST_F(AudioTest, FirstAndRandomModes) {
  AudioManager* manager = StartManager();
  Container(31, {Clip("first"), Clip("second")}, Mode::First);
  Container(32, {Clip("x"), Clip("y"), Clip("z")}, Mode::Random);
  driver.Step();
  for (const std::string& name : PlayNames(manager, 31, 4)) EXPECT_EQ(name, "first");
  std::map<std::string, int> seen;
  // With 300 uniform picks from three clips, the chance of missing one is about 3 * (2/3)^300,
  // which is practically zero.
  for (const std::string& name : PlayNames(manager, 32, 300)) ++seen[name];
  EXPECT_EQ(seen.size(), 3u) << "a uniform pick reaches every clip";
}

TEST_F(AudioTest, PlayingSetsTheClipOnTheContainersSource) {
  AudioManager* manager = StartManager();
  AudioClipContainer* container = Container(30, {Clip("back"), Clip("back2")}, Mode::Sequence);
  // Set before the step, after which the source must already carry both values. -40 is halfway
  // between -80 and 0, hence the gain of 0.5 below.
  container->volume = -40;
  container->audioBus = AudioManager::AudioBUSEnum::VOICE;
  driver.Step();
  platform::AudioSource* source = container->audioSource();
  ASSERT_NE(source, nullptr);
  EXPECT_FLOAT_EQ(source->volume, 0.5f);
  ASSERT_TRUE(source->outputAudioMixerGroup);
  EXPECT_EQ(source->outputAudioMixerGroup->name(), "VOICE");
  EXPECT_FALSE(source->playOnAwake);
  EXPECT_FALSE(source->isPlaying());
  // In Sequence mode the first play sets "back" and the second "back2", so the source must end on
  // the second clip.
  manager->Play(30);
  manager->Play(30);
  EXPECT_EQ(source->clip->name(), "back2");
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioTest, VolumeToGain) {
  struct Case {
    int32_t volume;
    float gain;
  };
  // The expected gains follow 1 + volume / 80, held between 0 and 1: -20 gives 0.75, while -200
  // and 10 stop at the two ends.
  for (Case c : {Case{0, 1}, Case{-80, 0}, Case{-20, 0.75f}, Case{-200, 0}, Case{10, 1}}) {
    EXPECT_FLOAT_EQ(AudioClipContainer::GainOf(c.volume), c.gain) << c.volume;
  }
}

TEST_F(AudioTest, VibrationFollowsItsOwnSwitchEvenWhenMuted) {
  struct Case {
    const char* label;
    bool mute;
    bool vibrateSetting;
    bool containerVibrates;
    bool vibrates;
    bool plays;
  };
  // In each row `vibrates` equals vibrateSetting && containerVibrates, and `plays` equals !mute;
  // neither result depends on the other's switch.
  const Case cases[] = {
      {"muted, vibration on", true, true, true, true, false},
      {"sound on, vibration on", false, true, true, true, true},
      {"vibration off", false, false, true, false, true},
      {"id without vibration", false, true, false, false, true},
      {"muted and vibration off", true, false, true, false, false},
  };
  AudioManager* manager = StartManager();
  int32_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    vibration.Clear();
    manager->SetMute(c.mute);
    manager->SetVibrate(c.vibrateSetting);
    // Each case takes a new id, because an id already in use keeps its first container and with it
    // the vibrate flag of an earlier case.
    Container(++id, {Clip("v")}, Mode::First, c.containerVibrates);
    driver.Step();
    AudioClipPtr before = manager->lastPlayedClip();
    manager->Play(id);
    EXPECT_EQ(vibration.calls().size(), c.vibrates ? 1u : 0u);
    // Every case loads its own clip, so a play changes the pointer even though the name "v" stays
    // the same. A muted play leaves the earlier clip in place.
    EXPECT_EQ(manager->lastPlayedClip() != before, c.plays);
  }
}

TEST_F(AudioTest, UnknownIdPlaysNothingQuietly) {
  AudioManager* manager = StartManager();
  Container(29, {Clip("v")});
  driver.Step();
  log::LogCapture capture;
  manager->Play(75);
  manager->Play(static_cast<int32_t>(AudioManager::SoundIds::NoSound));
  EXPECT_EQ(manager->lastPlayedClip(), nullptr);
  EXPECT_TRUE(vibration.calls().empty());
  // Count looks for the word in the messages; the loop below checks the level of each line.
  EXPECT_EQ(capture.Count("Error"), 0u);
  for (const auto& line : capture.Lines()) EXPECT_NE(line.level, log::Level::Error) << line.text;
}

TEST_F(AudioTest, FirstContainerOfAnIdWins) {
  AudioManager* manager = StartManager();
  AudioClipContainer* first = Container(36, {Clip("first")});
  AudioClipContainer* second = Container(36, {Clip("second")});
  driver.Step();
  // Both containers exist before the step that registers them, so it is the order of creation that
  // decides.
  EXPECT_TRUE(first->registered());
  EXPECT_FALSE(second->registered());
  EXPECT_EQ(PlayNames(manager, 36, 1), std::vector<std::string>{"first"});
}

TEST_F(AudioTest, ContainerWithoutClipsStillVibrates) {
  AudioManager* manager = StartManager();
  AudioClipContainer* container = Container(37, {});
  driver.Step();
  // No clips means no audio source, yet the id is still registered, so a play gets as far as the
  // vibration.
  EXPECT_EQ(container->audioSource(), nullptr);
  manager->Play(37);
  EXPECT_EQ(vibration.calls().size(), 1u);
  EXPECT_EQ(manager->lastPlayedClip(), nullptr);
}

TEST_F(AudioTest, StoredPreferencesWinOverMemory) {
  AudioManager* manager = StartManager();
  EXPECT_FALSE(manager->Mute());
  EXPECT_TRUE(manager->Vibrate()) << "vibration is on when nothing is stored";
  // Written straight to the store, past the manager: its getters must look there again and not
  // answer from a value loaded at start.
  PlayerPrefs::Instance().SetInt(PrefKeys::MuteSound, 1);
  PlayerPrefs::Instance().SetInt(PrefKeys::Vibration, 0);
  EXPECT_TRUE(manager->Mute());
  EXPECT_FALSE(manager->Vibrate());
  manager->SetMute(false);
  // The default of -1 tells a stored 0 from a key that is missing.
  EXPECT_EQ(PlayerPrefs::Instance().GetInt(PrefKeys::MuteSound, -1), 0);
  EXPECT_FALSE(manager->Mute());
}

TEST_F(AudioTest, StartLoadsStoredSwitches) {
  // Both switches are stored before the manager exists, so nothing but its own loading can silence
  // the play below.
  PlayerPrefs::Instance().SetInt(PrefKeys::MuteSound, 1);
  PlayerPrefs::Instance().SetInt(PrefKeys::Vibration, 0);
  AudioManager* manager = StartManager();
  Container(29, {Clip("v")});
  driver.Step();
  manager->Play(29);
  EXPECT_TRUE(vibration.calls().empty());
  EXPECT_EQ(manager->lastPlayedClip(), nullptr);
}

// A video's sound plays on through the switch: the VIDEO bus it uses goes
// quiet with the mute, from the stored value at start and at once when set.
TEST_F(AudioTest, VideoSoundPlaysOnTheVideoBusAndFollowsTheMuteSwitch) {
  PlayerPrefs::Instance().SetInt(PrefKeys::MuteSound, 1);
  AudioManager* manager = StartManager();
  const platform::AudioMixerGroupPtr video = platform::AudioStreamPlayback::DefaultGroup();
  ASSERT_TRUE(video);
  EXPECT_EQ(video, manager->KxAudioMixer->FindMatchingGroups("VIDEO").front());
  EXPECT_EQ(video->EffectiveVolume(), 0);
  manager->SetMute(false);
  EXPECT_EQ(video->EffectiveVolume(), 1);
  manager->SetMute(true);
  EXPECT_EQ(video->EffectiveVolume(), 0);
  // Destruction takes effect in the step, and the default group must be empty afterwards.
  Element::Destroy(manager->element());
  driver.Step();
  EXPECT_FALSE(platform::AudioStreamPlayback::DefaultGroup());
}

TEST_F(AudioTest, SecondManagerLogsAndTakesOver) {
  AudioManager* first = StartManager();
  log::LogCapture capture;
  AudioManager* second = engine.CreateElement("Other")->AddComponent<AudioManager>();
  // There is no step in between: the takeover happens while the component is being added.
  EXPECT_TRUE(capture.Contains("created twice"));
  EXPECT_EQ(AudioManager::Instance, second);
  Element::Destroy(second->element());
  driver.Step();
  // The first manager is still alive, but it does not get its place back.
  EXPECT_EQ(AudioManager::Instance, nullptr);
  (void)first;
}

TEST_F(AudioTest, ConsoleRequestsPlayWhileEnabled) {
  // The session is created first, so it is already there when the manager starts to listen.
  // Vibration is on by default, so the number of vibrations stands for the number of plays.
  auto* session = engine.CreateElement("Session")->AddComponent<ConsoleNetworkManager>();
  AudioManager* manager = StartManager();
  Container(29, {Clip("v")});
  driver.Step();
  session->OnPhoneShouldPlaySound.Raise(29);
  EXPECT_EQ(vibration.calls().size(), 1u);
  manager->SetEnabled(false);
  session->OnPhoneShouldPlaySound.Raise(29);
  EXPECT_EQ(vibration.calls().size(), 1u) << "a disabled manager no longer listens";
  manager->SetEnabled(true);
  session->OnPhoneShouldPlaySound.Raise(29);
  EXPECT_EQ(vibration.calls().size(), 2u);
}

TEST_F(AudioTest, SoundPlayer) {
  StartManager();
  Container(31, {Clip("v")});
  auto* player = engine.CreateElement("Player")->AddComponent<SoundPlayer>();
  driver.Step();
  log::LogCapture capture;
  // SoundId still has its default here, which must give an error and no play.
  player->Play();
  EXPECT_TRUE(capture.Has(log::Level::Error, "Sound player not setup properly"));
  EXPECT_TRUE(vibration.calls().empty());
  capture.Clear();
  player->SoundId = 31;
  player->Play();
  EXPECT_FALSE(capture.Contains("not setup"));
  EXPECT_EQ(vibration.calls().size(), 1u);
}

TEST_F(AudioTest, PairingKeyIds) {
  EXPECT_EQ(AudioManager::PairingKey(0), AudioManager::SoundIds::PairingKey0);
  // Digits 0 to 9 have a key sound, the last being id 79; the numbers just outside, 10 and -1,
  // give NoSound.
  EXPECT_EQ(static_cast<int>(AudioManager::PairingKey(9)), 79);
  EXPECT_EQ(AudioManager::PairingKey(10), AudioManager::SoundIds::NoSound);
  EXPECT_EQ(AudioManager::PairingKey(-1), AudioManager::SoundIds::NoSound);
}

// The shipped containers template loads and registers the interface ids.
TEST_F(AudioTest, ShippedContainersTemplate) {
  // The component types are registered before the template is instantiated, since it refers to
  // them by name.
  ui::ComponentRegistry registry;
  ui::RegisterUiComponents(registry);
  RegisterAudioComponents(registry);
  ui::TemplateLibrarySettings settings;
  settings.assetsFolder = std::string(KX_BINARY_DIR) + "/assets";
  settings.registry = &registry;
  ui::TemplateLibrary library(settings);
  AudioManager* manager = StartManager();
  // Starts before the template is instantiated, so that messages from loading its clips are caught
  // as well.
  log::LogCapture capture;
  Element* root = library.Instantiate("audio_containers", nullptr);
  ASSERT_NE(root, nullptr);
  driver.Step();
  for (int32_t id : {29, 30, 31, 36, 37, 41, 42, 43, 47, 70, 79, 80, 81, 82}) {
    const AudioManager::AudioModel* model = manager->FindSource(id);
    ASSERT_NE(model, nullptr) << id;
    EXPECT_FALSE(model->_clips.empty()) << id;
  }
  EXPECT_FALSE(capture.Contains("[AudioClip] Load")) << "every clip file loads";
}

}  // namespace
}  // namespace kx
