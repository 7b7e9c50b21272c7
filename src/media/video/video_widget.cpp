/*
 * Runs one video view: a preview until the first tap, then playback with an overlay, a slider,
 * subtitles, details and fullscreen. Setup stores the descriptor, Load starts the player, and
 * Unload returns to the preview at the end of the video or when another widget loads. Taps and
 * player events mostly just set flags; Update reads them each frame and moves the group alphas and
 * the info panel towards the state they describe. The shared _currentVideo holds the one loaded
 * widget, so two never play together.
 */
#include "media/video/video_widget.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "media/video/fullscreen_video_container.h"
#include "media/video/video_time_text.h"
#include "platform/engine/element.h"
#include "platform/engine/time.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/slider.h"
#include "platform/ui/widgets/text.h"
#include "resources/images/image_loader.h"
#include "ui/components/icon_list.h"

namespace kx {

namespace {

void SetText(const WeakRef<ui::Text>& text, const std::string& value) {
  if (ui::Text* t = text.Get()) t->SetText(value);
}

// The handler goes through a weak reference, so a click that arrives after the widget is gone does
// nothing. A button missing from the layout is skipped.
void Bind(const WeakRef<ui::Button>& button, VideoWidget* widget, void (VideoWidget::*handler)()) {
  if (ui::Button* b = button.Get()) {
    WeakRef<VideoWidget> self(widget);
    b->OnClick.Subscribe(widget, [self, handler]() {
      if (VideoWidget* w = self.Get()) (w->*handler)();
    });
  }
}

}  // namespace

void VideoWidget::Select(IconList* icons, const char* name) {
  if (icons) icons->SelectIcon(name);
}

VideoWidget::VideoWidget() : _player(video::NewVideoPlayer()) {}

VideoWidget::~VideoWidget() = default;

void VideoWidget::Awake() {
  WeakRef<VideoWidget> self(this);
  Track(_player->OnPrepared.Subscribe([self]() {
    if (VideoWidget* w = self.Get()) w->OnPrepared();
  }));
  Track(_player->OnSeekCompleted.Subscribe([self]() {
    if (VideoWidget* w = self.Get()) w->buffering = false;
  }));
  // The end of the video goes through Unload, so the widget is back at its preview and a tap plays
  // it again.
  Track(_player->OnEndReached.Subscribe([self]() {
    if (VideoWidget* w = self.Get()) w->Unload();
  }));
  Track(_player->OnError.Subscribe([self](const std::string&) {
    if (VideoWidget* w = self.Get()) w->OnError();
  }));
}

// The parts are bound here: a template sets its references after the
// components' Awake.
void VideoWidget::BindParts() {
  // Both Setup and Start come here, in either order; a second pass would subscribe each handler
  // twice, and one tap would toggle twice.
  if (_bound) return;
  _bound = true;
  WeakRef<VideoWidget> self(this);
  if (ui::Slider* s = slider.Get()) {
    s->OnValueChanged.Subscribe(this, [self](float value) {
      // Skips changes the widget makes itself while it follows playback, which would otherwise
      // turn into seeks.
      if (VideoWidget* w = self.Get(); w && !w->_updatingSlider) w->OnSliderMoved(value);
    });
  }
  Bind(surfaceButton, this, &VideoWidget::OnSurfaceTapped);
  Bind(playPauseButton, this, &VideoWidget::OnPlayPause);
  Bind(fullscreenButton, this, &VideoWidget::OnFullscreen);
  Bind(detailsButton, this, &VideoWidget::OnDetails);
  Bind(shareButton, this, &VideoWidget::OnShare);
  Bind(reportButton, this, &VideoWidget::OnReport);
  // The preview is a picture by URI: its raw image gets a loader.
  if (Element* picture = preview.Get(); picture && !picture->GetComponent<ResourceLoading::ImageLoader>()) {
    picture->AddComponent<ResourceLoading::ImageLoader>();
  }
  if (ui::RawImage* image = videoImage.Get()) {
    image->SetTexture(_player->Picture());
    image->element()->SetActive(!preview);
  }
  Select(playPauseIcon.Get(), "play");
  Select(fullscreenIcon.Get(), "enter");
  if (!_hadDescriptor) ResetGroups();
}

void VideoWidget::OnDestroy() {
  // Another widget may be the current one by now, and its entry must stay.
  if (_currentVideo.Get() == this) _currentVideo = {};
  if (_player) _player->Stop();
}

// Jumps to the alphas that FadeTargets asks of an unloaded widget with its overlay shown, so
// Update has nothing left to fade.
void VideoWidget::ResetGroups() {
  auto set = [](const WeakRef<ui::CanvasGroup>& g, float alpha) {
    if (ui::CanvasGroup* group = g.Get()) {
      group->alpha = alpha;
      group->interactable = alpha > 0;
      group->blocksRaycasts = alpha > 0;
    }
  };
  set(loadingGroup, 0);
  set(errorGroup, 0);
  set(controlsGroup, 1);
  set(bottomBarGroup, 0);
  set(extraGroup, 1);
  set(detailsGroup, 0);
  detailsVisible = false;
  Select(detailsIcon.Get(), "show");
}

// Safe order for reuse: the running video is unloaded first, so OnVideoUnloaded still hears its
// position, and only then is the descriptor replaced. Passing none leaves the widget empty, and
// Load then does nothing.
void VideoWidget::Setup(std::optional<VideoDescriptor> descriptor) {
  BindParts();
  if (videoLoaded) Unload();
  if (_hadDescriptor) {
    if (preview) {
      if (auto* loader = preview->GetComponent<ResourceLoading::ImageLoader>()) loader->SetImageUrl("");
    }
    StopAllRoutines();
    ResetGroups();
  }
  _descriptor = std::move(descriptor);
  _hadDescriptor = _descriptor.has_value();
  if (!_descriptor) return;
  if (preview) {
    if (auto* loader = preview->GetComponent<ResourceLoading::ImageLoader>()) loader->SetImageUrl(_descriptor->PreviewUrl);
  }
  ShowPreview(true);
  // Without details content the button would open an empty panel.
  if (ui::Button* details = detailsButton.Get()) details->SetInteractable(_descriptor->DetailsContent.Get() != nullptr);
  auto move = [](const WeakRef<Element>& content, Element* container) {
    if (content && container) content->SetParent(container);
  };
  move(_descriptor->DetailsContent, detailsContainer.Get());
  move(_descriptor->InfoContent, infoContainer ? infoContainer->element() : nullptr);
  move(_descriptor->SocialContent, socialContainer.Get());
  SetText(timeText, VideoTimeText(0));
  SetText(durationText, VideoTimeText(0));
  SetText(subtitleText, "");
}

void VideoWidget::NoteInteraction() { lastInteractionTime = Time::time(); }

void VideoWidget::Load() {
  if (!_descriptor) return;
  VideoWidget* other = _currentVideo.Get();
  // Unloading the other widget before taking its place also lets it leave fullscreen and report
  // its position.
  if (other && other != this) other->Unload();
  _currentVideo = WeakRef<VideoWidget>(this);
  // Set before Play, so that a handler running during that call would find the new state and its
  // changes would stand.
  videoLoaded = buffering = playing = true;
  viewEventSent = false;
  NoteInteraction();
  _player->Play(_descriptor->VideoUrl);
  Select(playPauseIcon.Get(), "pause");
  if (ui::CanvasGroup* bar = bottomBarGroup.Get()) bar->interactable = true;
}

void VideoWidget::OnPrepared() {
  // The length is known only from here on. While videoDuration is 0, slider moves are ignored and
  // playback does not move the slider.
  videoDuration = _player->Length();
  SetText(durationText, VideoTimeText(videoDuration));
  ShowPreview(false);
  buffering = false;
}

// Preview and video picture are alternatives: showing one hides the other.
void VideoWidget::ShowPreview(bool shown) {
  if (preview) preview->SetActive(shown);
  if (ui::RawImage* image = videoImage.Get()) image->element()->SetActive(!shown);
}

void VideoWidget::OnSurfaceTapped() {
  if (!videoLoaded) {
    Load();
    return;
  }
  // After an error the overlay stays up, so taps must not toggle it.
  if (error) return;
  overlayVisible = !overlayVisible;
  // Input switches at once, while the alpha follows over the next frames in Update.
  if (ui::CanvasGroup* controls = controlsGroup.Get()) controls->interactable = overlayVisible;
  if (ui::CanvasGroup* extra = extraGroup.Get()) extra->interactable = overlayVisible;
  NoteInteraction();
}

void VideoWidget::SetPlaying(bool on) {
  playing = on;
  if (on) {
    _player->Resume();
  } else {
    _player->Pause();
  }
  Select(playPauseIcon.Get(), on ? "pause" : "play");
}

void VideoWidget::OnPlayPause() {
  if (!videoLoaded) {
    Load();
    return;
  }
  SetPlaying(!playing);
  NoteInteraction();
}

void VideoWidget::OnSliderMoved(float fraction) {
  if (!videoLoaded || videoDuration <= 0) return;
  const double target = fraction * videoDuration;
  // A slider at 0.25 of a 120 s video asks for 30 s. A target within a millisecond of the current
  // time is dropped, which spares a seek and its loading sign; after a real seek, buffering lasts
  // until OnSeekCompleted.
  if (std::abs(_player->Time() - target) > 1e-3) {
    _player->Seek(target);
    buffering = true;
  }
  NoteInteraction();
}

// Opening the details pauses a playing video and remembers that it did, so closing them resumes
// only what was paused here. A video the user had already paused stays paused.
void VideoWidget::SetDetails(bool shown) {
  detailsVisible = shown;
  if (shown && playing) {
    SetPlaying(false);
    resumeOnDetailsClosed = true;
  } else if (!shown && resumeOnDetailsClosed) {
    resumeOnDetailsClosed = false;
    SetPlaying(true);
  }
  Select(detailsIcon.Get(), shown ? "hide" : "show");
}

void VideoWidget::OnDetails() {
  SetDetails(!detailsVisible);
  NoteInteraction();
}

void VideoWidget::SetFullscreen(bool on) {
  FullscreenVideoContainer* container = FullscreenVideoContainer::Instance;
  if (on == fullscreen) return;
  // With no container there is nowhere to go, so the flag stays false and the icon unchanged.
  // Leaving is allowed even then, so the flag can still be cleared.
  if (on && !container) return;
  fullscreen = on;
  if (container) {
    if (on) {
      container->EnterFullscreen(element());
    } else if (container->hosted() == element()) {
      container->ExitFullscreen();
    }
  }
  Select(fullscreenIcon.Get(), on ? "exit" : "enter");
}

void VideoWidget::OnFullscreen() {
  SetFullscreen(!fullscreen);
  NoteInteraction();
}

void VideoWidget::OnShare() {
  if (playing) SetPlaying(false);
}

void VideoWidget::OnReport() { SetFullscreen(false); }

// videoLoaded is left as it is, so a tap on the surface stops at the error test instead of loading
// again. Unload clears the error.
void VideoWidget::OnError() {
  buffering = playing = false;
  error = true;
  overlayVisible = true;
  SetFullscreen(false);
  if (ui::CanvasGroup* controls = controlsGroup.Get()) controls->interactable = false;
  if (ui::CanvasGroup* extra = extraGroup.Get()) extra->interactable = true;
}

void VideoWidget::Unload() {
  // Must run while the fullscreen flag is still set, as SetFullscreen returns early when nothing
  // changes and the view would stay in the container.
  SetFullscreen(false);
  Select(fullscreenIcon.Get(), "enter");
  // Called before the position and duration are reset below, so the listener gets the real values.
  if (OnVideoUnloaded) OnVideoUnloaded(videoPosition, videoDuration);
  if (_currentVideo.Get() == this) _currentVideo = {};
  _player->Stop();
  Select(playPauseIcon.Get(), "play");
  ShowPreview(true);
  SetText(timeText, VideoTimeText(0));
  SetText(durationText, VideoTimeText(0));
  // Without notification, as a reported change to 0 would count as a slider move.
  if (ui::Slider* s = slider.Get()) s->SetValueWithoutNotify(0);
  SetText(subtitleText, "");
  videoLoaded = buffering = error = playing = fullscreen = detailsVisible = false;
  viewEventSent = resumeOnDetailsClosed = false;
  videoPosition = videoDuration = 0;
  overlayVisible = true;
  if (ui::CanvasGroup* bar = bottomBarGroup.Get()) bar->interactable = false;
}

// Closes one layer per press: the details first, then fullscreen. False means the press was not
// used and the caller may act on it.
bool VideoWidget::HandleBackButton() {
  VideoWidget* widget = _currentVideo.Get();
  if (!widget || !widget->videoLoaded || !widget->fullscreen) return false;
  if (widget->detailsVisible) {
    widget->SetDetails(false);
  } else {
    widget->SetFullscreen(false);
  }
  return true;
}

void VideoWidget::Fade(ui::CanvasGroup* group, bool shown, float step) const {
  if (!group) return;
  group->alpha = std::clamp(group->alpha + (shown ? step : -step), 0.0f, 1.0f);
  // A group takes touches as long as any of it is visible, even while it fades out.
  group->blocksRaycasts = group->alpha > 0;
}

// The height at which the info panel rests: in a view 400 high with a panel of 100, it is 300
// while the details are open; otherwise it is the bar's height while a video is loaded, and 0 at
// rest or after an error. None when there is no panel to move.
std::optional<float> VideoWidget::InfoTarget() const {
  ui::RectTransform* info = infoContainer.Get();
  auto* own = GetComponent<ui::RectTransform>();
  if (!info || !own) return std::nullopt;
  if (detailsVisible) return own->size().y - info->size().y;
  if (videoLoaded && !error) return bottomBar ? bottomBar->size().y : 0;
  return 0.0f;
}

void VideoWidget::SlideInfo(float step) {
  const std::optional<float> target = InfoTarget();
  if (!target) return;
  // InfoTarget has already checked the panel and the widget's own rectangle, so both can be used
  // here untested.
  ui::RectTransform* info = infoContainer.Get();
  const float y = info->anchoredPosition().y;
  const float move = GetComponent<ui::RectTransform>()->size().y * step;
  // The last step lands exactly on the target instead of passing it. With a height of 400 and a
  // step of 0.1 the panel moves 40 at a time, so from 0 to 100 it goes 40, 80, 100.
  info->SetAnchoredPositionY(std::abs(*target - y) <= move ? *target : y + (*target > y ? move : -move));
}

// The one place that decides which groups show. Update fades towards this list and Settled
// compares with it, so a new group belongs here to be covered by both.
std::array<VideoWidget::FadeTarget, 6> VideoWidget::FadeTargets() const {
  return {{{loadingGroup.Get(), buffering},
           {errorGroup.Get(), error},
           {bottomBarGroup.Get(), videoLoaded},
           {controlsGroup.Get(), overlayVisible && !detailsVisible && !error},
           {extraGroup.Get(), overlayVisible},
           {detailsGroup.Get(), detailsVisible}}};
}

// Whether the fades and the slide have arrived: a panel without height
// cannot move, so it has arrived too.
bool VideoWidget::Settled() const {
  for (const FadeTarget& fade : FadeTargets()) {
    // Exact comparison works because Fade clamps to 0 and 1 and SlideInfo ends on the target
    // itself.
    if (fade.group && fade.group->alpha != (fade.shown ? 1.0f : 0.0f)) return false;
  }
  const std::optional<float> target = InfoTarget();
  if (!target) return true;
  return infoContainer->anchoredPosition().y == *target || GetComponent<ui::RectTransform>()->size().y <= 0;
}

// Zero means busy. Once nothing is loaded and the movements have ended, the widget has no change
// of its own ahead, hence infinity.
double VideoWidget::IdleSeconds() const {
  if (videoLoaded || playing || buffering || _player->IsLoaded()) return 0;
  return Settled() ? std::numeric_limits<double>::infinity() : 0.0;
}

// Binds the parts of a widget that has not been given a Setup yet.
void VideoWidget::Start() { BindParts(); }

void VideoWidget::Update() {
  _player->Tick(Time::deltaTime());
  // The overlay hides itself only during playback; a paused video or open details keep it up. Each
  // interaction restarts the wait.
  if (playing && overlayVisible && !detailsVisible && Time::time() - lastInteractionTime >= OverlayFadeTime) {
    overlayVisible = false;
    if (ui::CanvasGroup* controls = controlsGroup.Get()) controls->interactable = false;
    if (ui::CanvasGroup* extra = extraGroup.Get()) extra->interactable = false;
  }
  // The share of a full fade that fits in this frame, so the speed does not depend on the frame
  // rate.
  const float step = static_cast<float>(Time::deltaTime() / FadeDuration);
  for (const FadeTarget& fade : FadeTargets()) Fade(fade.group, fade.shown, step);
  SlideInfo(step);
  if (_player->IsPlaying()) UpdatePosition();
}

void VideoWidget::UpdatePosition() {
  videoPosition = _player->Time();
  SetText(timeText, VideoTimeText(videoPosition));
  if (ui::Slider* s = slider.Get(); s && videoDuration > 0) {
    _updatingSlider = true;
    s->SetValueWithoutNotify(static_cast<float>(videoPosition / videoDuration));
    _updatingSlider = false;
  }
  std::string cue;
  if (_descriptor && _descriptor->Subtitles) {
    // Rounded to the precision of the cues: 1.4999996 s becomes 1500 ms and meets a cue that
    // starts at 1.5 s.
    const auto ms = std::chrono::milliseconds(std::llround(videoPosition * 1000));
    if (const Subtitle* subtitle = _descriptor->Subtitles->FindSubtitle(ms)) cue = subtitle->Text;
  }
  // Written even when no cue was found, which clears the last one in a gap.
  SetText(subtitleText, cue);
  if (!viewEventSent && videoDuration > 0 && videoPosition > kViewShare * videoDuration) {
    // Set before the call, so OnView runs at most once per load; Load clears it again.
    viewEventSent = true;
    if (OnView) OnView();
  }
}

}  // namespace kx
