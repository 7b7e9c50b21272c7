#include "app/shell/screen_gallery.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "app/shell/gallery_wizard_pages.h"
#include "app/shell/start_scene.h"
#include "app/ui_builder/ui_builder.h"
#include "network/session/console_network_manager.h"
#include "media/news/news_popup.h"
#include "media/video/video_widget.h"
#include "platform/build_settings.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/locale/locale_info.h"
#include "platform/log/log.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/templates/template_library.h"
#include "resources/loading/manager.h"
#include "ui/screen_builders.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"

namespace kx::shell {
namespace fs = std::filesystem;
using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

// Frames the start scene may take to show its first screen.
constexpr int kStartFrames = 120;

void ShowTemplatePopup(UiManager& ui, const char* templateName, bool closable) {
  if (UiScreen* screen = TemplateScreenBuilder::Instantiate(templateName)) {
    ui.DisplayAppPopupScreen(screen, 0, closable);
  }
}

std::string Arg(const JSONPtr& args, const char* name, const std::string& otherwise) {
  return args && args->IsObject() && args->HasField(name) ? args->GetFieldAsString(name) : otherwise;
}

// A news item as the news service delivers it: args "title", "body",
// "picture", "link" (the more-info address) and "video" ("demo" for the generated clip, "missing" for one
// that cannot be played, or an address); "press" lists the video widget's
// buttons to press once it is up ("playPause", "fullscreen", "details").
void ShowNews(UiManager& ui, const JSONPtr& args) {
  UiScreen* screen = TemplateScreenBuilder::Instantiate("media_news_popup");
  auto* news = screen ? screen->GetComponent<NewsPopup>() : nullptr;
  if (!news) return;
  NewsService::NewsData item;
  item.Title = Arg(args, "title", "News");
  item.Body = Arg(args, "body", "");
  item.MediaUrl = Arg(args, "picture", "local://images/placeholders/cover_1.png");
  if (const std::string link = Arg(args, "link", ""); !link.empty()) item.Links["External"] = link;
  const std::string video = Arg(args, "video", "");
  if (video == "demo") {
    item.Links["video"] = build::KX_DEMO_VIDEO_URL;
  } else if (video == "missing") {
    item.Links["video"] = "file:///nonexistent/kx-gallery-missing.mp4";
  } else if (!video.empty()) {
    item.Links["video"] = video;
  }
  news->Setup(item);
  ui.DisplayAppPopupScreen(screen, 0, true);
  VideoWidget* widget = news->videoWidget();
  if (!widget || !args || !args->IsObject()) return;
  for (const JSONPtr& pressed : args->GetFieldAsArray("press")) {
    const std::string button = pressed ? pressed->AsString() : std::string();
    if (button == "playPause") widget->OnPlayPause();
    if (button == "fullscreen") widget->OnFullscreen();
    if (button == "details") widget->OnDetails();
  }
}

// The application's own pages by their "show" name. A screen that the
// console does not build adds its line here.
const std::map<std::string, std::function<void(UiManager&, const JSONPtr& args)>>& AppPages() {
  static const std::map<std::string, std::function<void(UiManager&, const JSONPtr&)>> pages = {
      {"landing", [](UiManager& ui, const JSONPtr&) { ui.DisplayLanding(true); }},
      {"settings", [](UiManager& ui, const JSONPtr&) { ui.ShowSettings(false); }},
      {"settingsFromGame", [](UiManager& ui, const JSONPtr&) { ui.ShowSettings(true); }},
      {"tutorial", [](UiManager& ui, const JSONPtr&) { ui.ShowControllerTutorial(); }},
      {"licences", [](UiManager& ui, const JSONPtr&) { ShowTemplatePopup(ui, "settings_licenses", true); }},
      {"debugEnvironment",
       [](UiManager& ui, const JSONPtr&) { ShowTemplatePopup(ui, "settings_debug_environment", false); }},
      {"news", ShowNews},
      {"wizard", [](UiManager& ui, const JSONPtr& args) { ShowWizardPage(ui, args); }},
  };
  return pages;
}

// Shows one page; false with `error` set when the sample says nothing the
// app can show.
bool Show(UiManager& ui, const JSONPtr& spec, std::string& error) {
  // What a connected console would have told the phone before this screen.
  if (UiBuilder::Instance) UiBuilder::Instance->SetPreviewGameVersion(static_cast<int32_t>(spec->GetFieldAsNumber("gameVersion")));
  ui.pairingCode = spec->GetFieldAsString("pairingCode");
  if (JSONPtr profile = spec->GetField("profile"); profile && profile->IsObject() && ConsoleNetworkManager::Instance) {
    ConsoleNetworkManager::Instance->ProfileSetupMessageReceived(profile);
  }
  if (spec->HasField("show")) {
    const std::string what = spec->GetFieldAsString("show");
    const auto page = AppPages().find(what);
    if (page == AppPages().end()) {
      error = "unknown \"show\": " + what;
      return false;
    }
    page->second(ui, spec->GetField("args"));
    return true;
  }
  if (JSONPtr message = spec->GetField("message"); message && message->IsObject()) {
    ui.UIMessageReceived(message);
    return true;
  }
  if (JSONPtr keyboard = spec->GetField("keyboard"); keyboard && keyboard->IsObject()) {
    ui.OnOpenPhoneKeyboard(keyboard->GetFieldAsString("isPassword") == "true");
    return true;
  }
  error = "the sample has no \"show\", \"message\" or \"keyboard\"";
  return false;
}

// Back to the landing screen alone. The app popup closes with its fade: at
// once, the layer would stay shown, dimming every later page.
void Reset(UiManager& ui) {
  ui.DisplayAppPopupScreen(nullptr, 0, false);
  ui.DisplayGamePopupScreen(nullptr);
  ui.DisplayWaitingScreen(nullptr);
  ui.DisplayLanding(true);
}

}  // namespace

std::string DefaultGalleryFolder() {
  return (fs::path(ui::TemplateLibrary::Default().assetsFolder()) / "gallery").string();
}

std::vector<GallerySample> LoadGallerySamples(const std::string& folder, std::vector<std::string>& errors) {
  std::vector<GallerySample> samples;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || it->path().extension() != ".json") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    JSONPtr spec = JSON::TryParse(text.str());
    if (!spec || !spec->IsObject()) {
      errors.push_back(it->path().string() + ": not a JSON object");
      continue;
    }
    samples.push_back({it->path().stem().string(), spec});
  }
  if (ec) errors.push_back(folder + ": " + ec.message());
  std::sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return samples;
}

const std::vector<std::string>& GalleryLanguages() {
  static const std::vector<std::string> codes = {"ja", "ko", "nl", "fr",    "de", "es",      "en", "da",
                                                 "fi", "nb", "sv", "pt-BR", "it", "zh-Hans", "ru", "zh-Hant"};
  return codes;
}

std::vector<GalleryPage> RunScreenGallery(const std::vector<GallerySample>& samples, const std::string& language,
                                          const std::string& outputDir, const GallerySettings& settings) {
  std::vector<GalleryPage> pages;
  if (!outputDir.empty()) {
    std::error_code ec;
    fs::create_directories(outputDir, ec);
  }
  const std::string previousLocale = platform::DesktopLocaleInfo::Override();
  platform::DesktopLocaleInfo::SetOverride(language);
  {
    auto engine = std::make_unique<Engine>();
    HeadlessDriver driver(*engine);
    ui::HeadlessScreen screen(settings.width, settings.height);
    StartSceneSettings scene;
    // The landing's background discovery asks this machine only.
    scene.discovery.udp = DiscoverySettings::ForDesktop(false);
    UiManager* ui = nullptr;
    scene.onBuilt = [&ui](StartScene& built) { ui = built.ui; };
    LoadStartScene(*engine, std::move(scene));
    for (int i = 0; i < kStartFrames && !ui; ++i) driver.Step();
    if (ui) ui::StepUntilSettled(driver, ui->rootElement(), "start scene", settings.settle);
    for (const GallerySample& sample : samples) {
      GalleryPage page;
      page.sample = sample.name;
      if (!ui || UiManager::Instance != ui) {
        page.error = "no screen manager";
      } else if (Show(*ui, sample.spec, page.error)) {
        const std::string what = language.empty() ? sample.name : sample.name + " (" + language + ")";
        ui::StepUntilSettled(driver, ui->rootElement(), what, settings.settle);
        // Pictures are decoded off the frame thread, in real time, while
        // these frames run on the virtual clock: a page waits for them, then
        // for whatever their arrival set moving.
        if (auto* resources = ResourceLoading::Manager::Get()) {
          if (resources->pendingOperationCount() != 0) {
            driver.RunUntil([resources] { return resources->pendingOperationCount() == 0; }, settings.pictureSeconds);
            ui::StepUntilSettled(driver, ui->rootElement(), what, settings.settle);
          }
        }
        ui::Canvas::ForceUpdateCanvases();
        page.problems = ui::FindTextProblems(ui->rootElement());
        if (!outputDir.empty()) {
          const std::string file = (fs::path(outputDir) / (sample.name + ".png")).string();
          if (!screen.SaveScreenshot(file)) page.error = "cannot write " + file;
        }
        Reset(*ui);
        ui::StepUntilSettled(driver, ui->rootElement(), "back to the landing screen", settings.settle);
      }
      pages.push_back(std::move(page));
    }
  }
  platform::DesktopLocaleInfo::SetOverride(previousLocale);
  return pages;
}

}  // namespace kx::shell
