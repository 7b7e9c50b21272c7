// VideoWidget: an inline video with its preview picture, a control overlay
// that fades out while the video plays untouched, a position slider with
// time texts, subtitles, a details panel that slides in, and fullscreen
// through FullscreenVideoContainer. One widget at a time has its video
// loaded (currentVideo); loading another one unloads it.
//
//   widget->Setup(VideoDescriptor{"file:///.../clip.mp4", "local://images/x.png"});
//   widget->OnView = [] { ... };                 // once per load, past 40 %
//
// A component on the widget's root (media_video_widget); its parts are set
// by the template. Frame thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "media/subtitles/subtitle.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/video/video_player.h"

namespace kx::ui {
class Button;
class CanvasGroup;
class RawImage;
class RectTransform;
class Slider;
class Text;
}  // namespace kx::ui

namespace kx {

class IconList;

struct VideoDescriptor {
  std::string VideoUrl;
  std::string PreviewUrl;
  WeakRef<Element> DetailsContent;
  WeakRef<Element> InfoContent;
  WeakRef<Element> SocialContent;
  std::optional<SubtitlePackage> Subtitles;
};

class VideoWidget : public Component {
 public:
  static constexpr float FadeDuration = 0.2f;
  static constexpr float OverlayFadeTime = 2.5f;
  static constexpr double kViewShare = 0.4;

  VideoWidget();
  ~VideoWidget() override;

  // --- parts (template) ---
  WeakRef<ui::Button> surfaceButton, playPauseButton, fullscreenButton, detailsButton, shareButton, reportButton;
  WeakRef<ui::Slider> slider;
  WeakRef<ui::Text> timeText, durationText, subtitleText;
  WeakRef<Element> preview;  // the preview picture (an ImageLoader)
  WeakRef<ui::RawImage> videoImage;
  WeakRef<ui::CanvasGroup> loadingGroup, errorGroup, controlsGroup, bottomBarGroup, extraGroup, detailsGroup;
  WeakRef<IconList> playPauseIcon, fullscreenIcon, detailsIcon;
  WeakRef<ui::RectTransform> infoContainer, bottomBar;
  WeakRef<Element> detailsContainer, socialContainer;

  std::function<void()> OnView;
  std::function<void(double position, double duration)> OnVideoUnloaded;

  static VideoWidget* currentVideo() { return _currentVideo.Get(); }
  // The back key: closes the details or leaves fullscreen of the loaded
  // video; true when it did.
  static bool HandleBackButton();

  void Setup(std::optional<VideoDescriptor> descriptor);

  void OnSurfaceTapped();
  void OnPlayPause();
  void OnFullscreen();
  void OnDetails();
  void OnShare();
  void OnReport();
  void OnSliderMoved(float fraction);

  // --- state ---
  bool videoLoaded = false, buffering = false, error = false, playing = false, fullscreen = false;
  bool overlayVisible = true, detailsVisible = false, viewEventSent = false, resumeOnDetailsClosed = false;
  double videoPosition = 0, videoDuration = 0, lastInteractionTime = 0;
  const std::optional<VideoDescriptor>& descriptor() const { return _descriptor; }
  video::IVideoPlayer& player() { return *_player; }

  // A loaded video needs every frame (its pictures, position and events
  // come through Tick); without one, only fades and the info slide still
  // on their way do.
  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void BindParts();
  void Load();
  void Unload();
  void OnPrepared();
  void OnError();
  void SetFullscreen(bool on);
  void SetDetails(bool shown);
  void SetPlaying(bool on);
  void UpdatePosition();
  void ShowPreview(bool shown);
  void ResetGroups();
  struct FadeTarget {
    ui::CanvasGroup* group;
    bool shown;
  };
  std::array<FadeTarget, 6> FadeTargets() const;
  void Fade(ui::CanvasGroup* group, bool shown, float step) const;
  // Where the info panel is headed (its y), or none without the parts.
  std::optional<float> InfoTarget() const;
  void SlideInfo(float step);
  bool Settled() const;
  static void Select(IconList* icons, const char* name);
  void NoteInteraction();

  static inline WeakRef<VideoWidget> _currentVideo;
  std::unique_ptr<video::IVideoPlayer> _player;
  std::optional<VideoDescriptor> _descriptor;
  bool _hadDescriptor = false;
  bool _updatingSlider = false;
  bool _bound = false;
};

}  // namespace kx
