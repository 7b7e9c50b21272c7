/*
 * Follows a sound from a WAV file to a playing source: a clip is loaded, given to a source on an
 * engine element, routed through a mixer group, and time is then moved on by stepping a headless
 * driver. The fixture tests differ in the device they ask for and the files they load; the last
 * test needs neither and uses the mixer alone. The device is shared by the whole process, so a
 * test picks its driver before opening it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/ui/audio/audio_clip.h"
#include "platform/ui/audio/audio_device.h"
#include "platform/ui/audio/audio_mixer.h"
#include "platform/ui/audio/audio_source.h"
#include "testing/build_paths.h"

namespace kx::platform {
namespace {

const std::string kSounds = std::string(kx::testing::BinaryDir()) + "/assets/sounds/ui/";

// Each test opens the device its own way and closes it again.
class AudioTest : public ::testing::Test {
 protected:
  void TearDown() override { AudioDevice::Close(); }
  void UseDriver(const char* driver) {
    // SDL looks at SDL_AUDIODRIVER when audio starts, so the device is closed before the variable
    // changes; one that was already open would keep its old driver.
    AudioDevice::Close();
    setenv("SDL_AUDIODRIVER", driver, 1);
  }
  Engine engine;
  HeadlessDriver driver{engine};
};

TEST_F(AudioTest, PlaysOnTheDummyDevice) {
  UseDriver("dummy");
  ASSERT_TRUE(AudioDevice::Open());
  EXPECT_EQ(AudioDevice::frequency(), 44100);

  AudioClipPtr clip = AudioClip::Load(kSounds + "connect_success.wav");
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->loaded());
  EXPECT_EQ(clip->name(), "connect_success");
  EXPECT_GT(clip->length(), 0.2);
  EXPECT_LT(clip->length(), 1.0);

  AudioMixer mixer("KxAudioMixer");
  auto ui = mixer.AddGroup("UI");
  Element* host = engine.CreateElement("Sounds");
  auto* source = host->AddComponent<AudioSource>();
  source->clip = clip;
  source->outputAudioMixerGroup = ui;
  source->loop = true;  // playing stays true however slow the machine is
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  driver.Step();
  EXPECT_TRUE(source->isPlaying());
  ui->mute = true;
  // The mute is set on the group, yet it shows in the source's own effective volume.
  EXPECT_EQ(source->EffectiveVolume(), 0);
  driver.Step();
  source->Stop();
  EXPECT_FALSE(source->isPlaying());

  // Switching the source off stops its sound.
  source->Play();
  host->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, NoDeviceMeansSilenceWithTheSameTiming) {
  UseDriver("no-such-driver");
  log::LogCapture capture;
  EXPECT_FALSE(AudioDevice::Open());
  EXPECT_FALSE(AudioDevice::available());
  EXPECT_TRUE(capture.Contains("sound off"));

  AudioClipPtr clip = AudioClip::Load(kSounds + "validate.wav");
  ASSERT_NE(clip, nullptr);
  // The clip comes back unloaded but with its length known, which is what the source needs to time
  // its end below.
  EXPECT_FALSE(clip->loaded());
  EXPECT_GT(clip->length(), 0.1);

  auto* source = engine.CreateElement("Sounds")->AddComponent<AudioSource>();
  source->clip = clip;
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // Runs 0.05 s past the end of a clip that does not loop, so the source has to stop by engine
  // time, with no device to report the end.
  driver.StepSeconds(clip->length() + 0.05);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, MissingOrBrokenFilesGiveNoClip) {
  UseDriver("dummy");
  log::LogCapture capture;
  EXPECT_EQ(AudioClip::Load(kSounds + "no_such_sound.wav"), nullptr);
  EXPECT_TRUE(capture.Contains("no sound file"));
  const std::string notSound = std::string(kx::testing::SourceDir()) + "/scripts/generate-assets";
  EXPECT_EQ(AudioClip::Load(notSound), nullptr);
  EXPECT_TRUE(capture.Contains("is not a sound"));
}

TEST(AudioMixer, GroupsNestAndMatchByNameOrPath) {
  AudioMixer mixer;
  auto music = mixer.AddGroup("MUSIC");
  auto voice = mixer.AddGroup("VOICE", music);
  // Adding a name again returns the group made the first time.
  EXPECT_EQ(mixer.AddGroup("MUSIC"), music);
  EXPECT_EQ(voice->path(), "Master/MUSIC/VOICE");
  ASSERT_EQ(mixer.FindMatchingGroups("VOICE").size(), 1u);
  EXPECT_EQ(mixer.FindMatchingGroups("Master/MUSIC").front(), music);
  EXPECT_TRUE(mixer.FindMatchingGroups("VIDEO").empty());

  music->SetVolume(0.5f);
  voice->SetVolume(2);  // clamped
  EXPECT_FLOAT_EQ(voice->volume(), 1);
  // VOICE's clamped 1 times MUSIC's 0.5 gives 0.5; with an unclamped 2 it would have been 1.
  EXPECT_FLOAT_EQ(voice->EffectiveVolume(), 0.5f);
  mixer.master()->mute = true;
  EXPECT_FLOAT_EQ(voice->EffectiveVolume(), 0);
}

}  // namespace
}  // namespace kx::platform
