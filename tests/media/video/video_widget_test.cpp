/*
 * Drives the video widget through its own buttons and slider, with a short clip that is really
 * played, and checks what it shows and reports. The fixture registers the components, adds the
 * fullscreen template and routes the back key to the widget. A test then presses controls and
 * moves time on with Seconds or Frames before it looks at the state. Loading a video in one widget
 * unloads the one in another, so the current video is shared state. The news popup, the time text
 * and the text scroller are checked here as well, the last two without the fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "media/media_components.h"
#include "media/news/news_popup.h"
#include "media/text_scroller/text_scroller.h"
#include "media/video/fullscreen_video_container.h"
#include "media/video/video_time_text.h"
#include "media/video/video_widget.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/slider.h"
#include "platform/video/video_player.h"
#include "platform/device/system_requests.h"
#include "testing/build_paths.h"
#include "ui/components/icon_list.h"
#include "ui/components/interface_components.h"
#include "ui/ui_manager_fixture.h"

namespace kx {
namespace {

using ::testing::HasSubstr;

// The tests count on a length of about four seconds and on the subtitles shown one and three
// seconds in.
const std::string kClip = std::string(kx::testing::BinaryDir()) + "/generated/media/test_clip.mp4";
const std::string kClipSubtitles = std::string(kx::testing::BinaryDir()) + "/generated/media/test_clip.srt";

VideoDescriptor Descriptor(const std::string& url) {
  VideoDescriptor descriptor;
  descriptor.VideoUrl = url;
  return descriptor;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class VideoWidgetTest : public testing::UiManagerTest {
 protected:
  VideoWidgetTest() {
    // The fixture is built anew for each test, but the default template library outlives it; the
    // static makes the registration run once.
    static const bool registered = [] {
      RegisterInterfaceComponents(ui::TemplateLibrary::Default().registry());
      RegisterMediaComponents(ui::TemplateLibrary::Default().registry());
      return true;
    }();
    (void)registered;
    Make();
    ui::TemplateLibrary::Default().Instantiate("media_fullscreen_video", canvas->element());
    // The hook is static and would stay set after the test, so the destructor clears it.
    UiManager::BackKeyFirst = [] { return VideoWidget::HandleBackButton(); };
  }
  ~VideoWidgetTest() override { UiManager::BackKeyFirst = nullptr; }

  // A widget of the app's template on a plain screen of the content layer.
  VideoWidget* Widget(const std::string& name, bool withSubtitles = true) {
    UiScreen* screen = PlainScreen(name);
    Element* area = ui::CreateUiElement(screen->element(), "Area");
    ui::RectOf(area)->SetSize({1000, 562});
    auto* widget = ui::TemplateLibrary::Default().Instantiate<VideoWidget>("media_video_widget", area);
    EXPECT_NE(widget, nullptr);
    VideoDescriptor descriptor;
    descriptor.VideoUrl = "file://" + kClip;
    // Without this the descriptor carries no subtitles, which is enough for the tests about sound,
    // back key and unloading.
    if (withSubtitles) descriptor.Subtitles = SubtitlePackage::Parse(ReadFile(kClipSubtitles));
    widget->Setup(descriptor);
    manager->DisplayUIScreen(screen, true);
    Frames(2);
    return widget;
  }
  static std::string TextOf(const WeakRef<ui::Text>& text) { return text ? text->text() : "<none>"; }
};

// A loaded video (paused too: its player still reports through Tick) needs
// every frame; an unloaded one only while a fade or the info slide moves.
TEST_F(VideoWidgetTest, AsksForFramesWhileAVideoIsLoadedOrSomethingStillMoves) {
  // IdleSeconds says how long the widget can do without a frame: 0 asks for the next one, and
  // infinity means that nothing is moving.
  constexpr double kNever = std::numeric_limits<double>::infinity();
  VideoWidget* widget = Widget("Player");
  // Lets movement left over from showing the screen come to rest first.
  Seconds(1);
  EXPECT_EQ(widget->IdleSeconds(), kNever) << "the preview with its overlay at rest";

  widget->surfaceButton->Press();
  EXPECT_EQ(widget->IdleSeconds(), 0) << "opening";
  Seconds(0.5);
  EXPECT_EQ(widget->IdleSeconds(), 0) << "playing";
  widget->playPauseButton->Press();
  ASSERT_FALSE(widget->playing);
  Seconds(1);
  EXPECT_EQ(widget->IdleSeconds(), 0) << "paused";
  widget->playPauseButton->Press();
  // The clip had run for about half a second before the pause, so five more seconds carry it past
  // its end at four.
  Seconds(5);
  ASSERT_FALSE(widget->videoLoaded) << "the end unloads it";
  EXPECT_EQ(widget->IdleSeconds(), kNever);

  // Put halfway by hand, with no video loaded. The widget has to ask for frames until the alpha is
  // back at exactly 0; a fade that only came close would keep it awake.
  widget->bottomBarGroup->alpha = 0.5f;
  EXPECT_EQ(widget->IdleSeconds(), 0) << "a fade on its way";
  Seconds(0.5);
  EXPECT_EQ(widget->bottomBarGroup->alpha, 0);
  EXPECT_EQ(widget->IdleSeconds(), kNever);

  // The same for a position: 40 units away from its place, the panel must keep the frames coming
  // until it is back at 0.
  widget->infoContainer->SetAnchoredPositionY(40);
  EXPECT_EQ(widget->IdleSeconds(), 0) << "the info panel slides back";
  Seconds(0.5);
  EXPECT_EQ(widget->infoContainer->anchoredPosition().y, 0);
  EXPECT_EQ(widget->IdleSeconds(), kNever);
}

TEST_F(VideoWidgetTest, PlaysTheClipWithTimesSliderSubtitlesAndTheViewCallback) {
  ui::HeadlessScreen screen(1080, 2340);
  VideoWidget* widget = Widget("Player");
  int views = 0;
  widget->OnView = [&] { ++views; };
  EXPECT_TRUE(widget->preview->activeSelf());
  widget->surfaceButton->Press();
  EXPECT_TRUE(widget->videoLoaded);
  EXPECT_EQ(VideoWidget::currentVideo(), widget);
  Seconds(1);
  EXPECT_FALSE(widget->buffering);
  // The length is known once the clip has opened. The slider shows the position as a share of it:
  // 1 s of 4 s is 0.25, and 3 s is 0.75.
  EXPECT_NEAR(widget->videoDuration, 4.0, 0.1);
  EXPECT_EQ(TextOf(widget->durationText), "00:04");
  EXPECT_EQ(TextOf(widget->timeText), "00:01");
  EXPECT_NEAR(widget->slider->value(), 0.25, 0.03);
  EXPECT_EQ(TextOf(widget->subtitleText), "The bar starts its run");
  EXPECT_FALSE(widget->preview->activeSelf());
  // Pressing play does not count as a view, and neither does the first second; the callback has
  // come by the third.
  EXPECT_EQ(views, 0);
  ASSERT_TRUE(screen.Render());
  const ui::RgbaImage first = screen.Capture();

  Seconds(2);
  EXPECT_EQ(TextOf(widget->timeText), "00:03");
  EXPECT_NEAR(widget->slider->value(), 0.75, 0.03);
  EXPECT_EQ(TextOf(widget->subtitleText), "Almost there");
  EXPECT_EQ(views, 1);
  // The overlay hid itself after 2.5 s without a touch.
  EXPECT_FALSE(widget->overlayVisible);
  ASSERT_TRUE(screen.Render());
  const ui::RgbaImage second = screen.Capture();
  // A difference in size would make the next check pass for the wrong reason.
  ASSERT_EQ(first.pixels.size(), second.pixels.size());
  // The picture itself must have moved on between the first and the third second, not just the
  // texts around it.
  EXPECT_NE(first.pixels, second.pixels);
  const std::filesystem::path dir = std::filesystem::path(kx::testing::BinaryDir()) / "media_screenshots";
  std::filesystem::create_directories(dir);
  screen.SaveScreenshot((dir / "video_3s.png").string());

  // The end unloads: preview back, times reset, one view only.
  Seconds(1.5);
  EXPECT_FALSE(widget->videoLoaded);
  EXPECT_EQ(TextOf(widget->timeText), "00:00");
  EXPECT_TRUE(widget->preview->activeSelf());
  EXPECT_EQ(views, 1);
}

// Without a sound device the player takes the sound itself: what the
// widget's controls do shows in what was taken, and closing the screen
// mid-play leaves nothing holding the sound.
TEST_F(VideoWidgetTest, TheSoundFollowsTheControlsAndIsLetGoWhenTheScreenCloses) {
  VideoWidget* widget = Widget("Player", false);
  widget->surfaceButton->Press();
  Seconds(1);
  // The desktop and headless hosts play through the FFmpeg player.
  auto* player = dynamic_cast<video::VideoPlayer*>(&widget->player());
  ASSERT_NE(player, nullptr);
  const std::shared_ptr<platform::AudioStream> sound = player->Sound();
  ASSERT_TRUE(sound);
  ASSERT_TRUE(player->HasSound());
  const double rate = sound->frequency();
  // Frames consumed divided by the rate give seconds, so one second of play should have taken
  // about one second of sound.
  EXPECT_NEAR(static_cast<double>(sound->consumedFrames()) / rate, 1.0, 0.1);
  // The picture follows the clock of the sound, so the two may differ by a small tolerance only.
  EXPECT_NEAR(widget->videoPosition, sound->Clock(), 0.04);

  widget->playPauseButton->Press();
  const uint64_t paused = sound->consumedFrames();
  Seconds(0.5);
  // Compared exactly: while paused not a single frame may be taken.
  EXPECT_EQ(sound->consumedFrames(), paused);

  widget->playPauseButton->Press();
  widget->slider->SetValue(0.5f);  // to 2 s
  Seconds(0.5);
  // Clock() gives the place in the clip, not the amount played: after the jump to 2 s and half a
  // second more it reads 2.5, although about 1.5 s were heard.
  EXPECT_NEAR(sound->Clock(), 2.5, 0.1);
  EXPECT_NEAR(widget->videoPosition, sound->Clock(), 0.04);

  Element::Destroy(widget->element());
  Frames(2);
  // The test's own pointer must be the last one, which shows that the player and whatever it fed
  // have let go of the stream.
  EXPECT_EQ(sound.use_count(), 1);
  const uint64_t closed = sound->consumedFrames();
  Seconds(0.5);
  // With the widget gone the count stands still, so nothing goes on playing in the background.
  EXPECT_EQ(sound->consumedFrames(), closed);
}

TEST_F(VideoWidgetTest, TheBackKeyClosesTheDetailsThenLeavesFullscreen) {
  VideoWidget* widget = Widget("Player", false);
  // Remembered because fullscreen moves the element under another parent, and leaving it has to
  // bring the element back here.
  Element* home = widget->element()->parent();
  widget->playPauseButton->Press();
  Seconds(0.3);
  widget->fullscreenButton->Press();
  ASSERT_TRUE(widget->fullscreen);
  EXPECT_EQ(widget->element()->parent(), FullscreenVideoContainer::Instance->element());
  // Sets a known start, so that OnDetails opens the panel whatever state it was in.
  widget->detailsVisible = false;
  widget->OnDetails();
  EXPECT_TRUE(widget->detailsVisible);
  EXPECT_FALSE(widget->playing);  // the details pause the video

  // A press undoes one layer: the first closes the details and stays in fullscreen, the second
  // leaves fullscreen. A frame follows each press before the result is read.
  ui::BackKey::Press();
  Frames(1);
  EXPECT_FALSE(widget->detailsVisible);
  EXPECT_TRUE(widget->fullscreen);
  EXPECT_TRUE(widget->playing);  // and resume it when they close
  ui::BackKey::Press();
  Frames(1);
  EXPECT_FALSE(widget->fullscreen);
  EXPECT_EQ(widget->element()->parent(), home);
  // Inline, the back key is the screen's again.
  EXPECT_FALSE(VideoWidget::HandleBackButton());
}

TEST_F(VideoWidgetTest, LoadingASecondVideoUnloadsTheFirstWithItsPosition) {
  VideoWidget* first = Widget("One", false);
  std::vector<std::pair<double, double>> unloaded;
  // Collected in a list and not in a single pair, so that a second report for the same video would
  // be seen.
  first->OnVideoUnloaded = [&](double position, double duration) { unloaded.emplace_back(position, duration); };
  first->surfaceButton->Press();
  Seconds(1.2);
  UiScreen* screen = PlainScreen("Two");
  auto* second = ui::TemplateLibrary::Default().Instantiate<VideoWidget>("media_video_widget", screen->element());
  second->Setup(Descriptor("file://" + kClip));
  Frames(1);
  second->surfaceButton->Press();
  // Checked right after the press, with no frame in between: the first video is unloaded within
  // the call, and its position and length are reported with it.
  ASSERT_EQ(unloaded.size(), 1u);
  EXPECT_NEAR(unloaded[0].first, 1.2, 0.1);
  EXPECT_NEAR(unloaded[0].second, 4.0, 0.1);
  EXPECT_FALSE(first->videoLoaded);
  EXPECT_EQ(VideoWidget::currentVideo(), second);
  Element::Destroy(screen->element());
}

TEST_F(VideoWidgetTest, AFileThatIsNotAVideoShowsTheErrorLayer) {
  const std::filesystem::path bad = prefsDir.path() / "not_a_video.mp4";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the player opens it.
  std::ofstream(bad) << "definitely not a video";
  UiScreen* screen = PlainScreen("Bad");
  auto* widget = ui::TemplateLibrary::Default().Instantiate<VideoWidget>("media_video_widget", screen->element());
  widget->Setup(Descriptor(bad.string()));
  manager->DisplayUIScreen(screen, true);
  Frames(1);
  widget->surfaceButton->Press();
  // Leaves time for the open to fail and for the error layer to fade in.
  Seconds(1);
  EXPECT_TRUE(widget->error);
  EXPECT_FALSE(widget->playing);
  EXPECT_GT(widget->errorGroup->alpha, 0.9f);
  // The error layer takes over, so the controls underneath must not react any more.
  EXPECT_FALSE(widget->controlsGroup->interactable);
}

TEST_F(VideoWidgetTest, NewsPopupShowsAVideoOrAPictureAndTheMoreInfoLink) {
  std::vector<std::string> opened;
  // sub is declared after opened and so destroyed before it, which keeps the callback from writing
  // into a list that is gone.
  Subscription sub = platform::SystemRequests::OnRequest().Subscribe(
      [&](const platform::SystemRequest& r) { opened.push_back(r.detail); });
  auto* withVideo = dynamic_cast<UiPopup*>(TemplateScreenBuilder::Instantiate("media_news_popup"));
  ASSERT_NE(withVideo, nullptr);
  auto* news = withVideo->GetComponent<NewsPopup>();
  NewsService::NewsData item;
  item.Title = "New songs";
  item.Body = "Three new songs this week.";
  item.MediaUrl = "local://images/placeholders/cover_1.png";
  // The link named "video" fills the video area, while the other one goes to the button for more
  // information.
  item.Links = {{"video", "file://" + kClip}, {"External", "https://news.example/songs"}};
  news->Setup(item);
  manager->DisplayAppPopupScreen(withVideo, 0, true);
  Frames(3);
  ASSERT_NE(news->videoWidget(), nullptr);
  EXPECT_TRUE(news->videoArea->activeSelf());
  EXPECT_FALSE(news->imageArea->activeSelf());
  // With a video present the picture of the item is not lost; it becomes the preview of the video.
  EXPECT_EQ(news->videoWidget()->descriptor()->PreviewUrl, item.MediaUrl);
  news->moreInfoButton->Press();
  // Exactly one request is expected, so showing the video must not have opened its address as a
  // link.
  EXPECT_THAT(opened, ::testing::ElementsAre("https://news.example/songs"));

  // The same popup is set up a second time. Without links it must hide the video and the button
  // left from the first item and show the picture.
  item.Links = {};
  news->Setup(item);
  EXPECT_FALSE(news->videoArea->activeSelf());
  EXPECT_TRUE(news->imageArea->activeSelf());
  EXPECT_FALSE(news->moreInfoButton->element()->activeSelf());
}

TEST(VideoTimeTextTest, RoundsHalvesToEvenAndShowsHoursFromOneHour) {
  // Rounding comes before the split into units, so 59.5 becomes 60 and shows as "01:00". Halves go
  // to the even second: 0.5 gives 0 and 1.5 gives 2. A negative time has its sign in front of the
  // whole text.
  const std::pair<double, const char*> cases[] = {
      {0, "00:00"},       {0.5, "00:00"},        {1.5, "00:02"},       {59.5, "01:00"},
      {61.2, "01:01"},    {3599.4, "59:59"},     {3600, "01:00:00"},   {3725, "01:02:05"},
      {-61, "-01:01"},    {-3600, "-01:00:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(VideoTimeText(seconds), text) << seconds;
}

TEST(TextScrollerTest, GlidesBetweenPaddedEndsWithRests) {
  TextScroller scroller;
  // 10 units wider than the frame: the minimum duration rules.
  EXPECT_NEAR(scroller.Period(10), 2.4, 1e-6);
  // 300 units wider: distance / speed.
  EXPECT_NEAR(scroller.Period(300), 10.4, 1e-6);
  // The text travels from 20 to -30, which is the 10 units of overflow plus 20 at either end. A
  // period of 2.4 s is a rest of 0.4 s and a glide of 2 s.
  EXPECT_FLOAT_EQ(scroller.OffsetAt(0, 10), 20);        // resting at the start
  EXPECT_FLOAT_EQ(scroller.OffsetAt(0.4, 10), 20);      // end of the rest
  EXPECT_NEAR(scroller.OffsetAt(1.4, 10), -5, 1e-3);      // halfway: 20 - 0.5 * 50
  EXPECT_NEAR(scroller.OffsetAt(2.399, 10), -30, 0.01);  // the far end
  EXPECT_FLOAT_EQ(scroller.OffsetAt(2.6, 10), -30);     // resting there, then back
  // 3.8 - 2.4 = 1.4 s into the second period, so after the rest the glide is halfway again, this
  // time on its way back.
  EXPECT_NEAR(scroller.OffsetAt(3.8, 10), -5, 1e-3);
}

}  // namespace
}  // namespace kx
