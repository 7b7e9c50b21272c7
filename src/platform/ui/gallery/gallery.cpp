/*
 * Pictures each template by itself: RunGallery takes the names from ListTemplates, builds each one
 * under a fresh canvas, and saves what the headless screen shows. For one template the order
 * matters: instantiate, step a frame, switch hidden layers on, step until movement stops, update
 * the layout, take the picture, destroy the canvas. One engine, driver and screen serve the whole
 * run, so a canvas has to go before the next is made. Failures are gathered by name in the result
 * and do not end the loop.
 */
#include "platform/ui/gallery/gallery.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/templates/theme.h"

namespace kx::ui {
namespace fs = std::filesystem;

namespace {
// Above any canvas of the app, so nothing else shows through.
constexpr int kGallerySortingOrder = 30000;

// Animators without a controller or not yet initialized are passed over, so the caller must step
// at least one frame after instantiating. Parameters are looked up by name in each controller; one
// that is neither a bool nor a trigger is left alone.
void ShowHiddenLayers(Element* root, const std::vector<std::string>& parameters) {
  for (Animator* animator : root->GetComponentsInChildren<Animator>()) {
    const AnimatorControllerPtr& controller = animator->controller();
    if (!controller || !animator->isInitialized()) continue;
    for (const std::string& name : parameters) {
      const int index = controller->FindParameter(name);
      if (index < 0) continue;
      const ParameterType type = controller->parameters[static_cast<size_t>(index)].type;
      if (type == ParameterType::Bool) animator->SetBool(name, true);
      if (type == ParameterType::Trigger) animator->SetTrigger(name);
    }
  }
}
}  // namespace

std::vector<std::string> ListTemplates(const TemplateLibrary& library, const std::string& layoutsFolder) {
  std::vector<std::string> names;
  const fs::path folder = fs::path(library.assetsFolder()) / layoutsFolder;
  std::error_code ec;
  // The error-code overloads keep a missing folder from throwing: the loop ends and the names
  // found so far, perhaps none, are returned. The type check has its own code, so one unreadable
  // entry is skipped without ending the listing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && it->path().extension() == ".json") names.push_back(it->path().stem().string());
  }
  if (ec) log::Error("[Gallery] ListTemplates - cannot read " + folder.string() + ": " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

GalleryResult RunGallery(TemplateLibrary& library, const std::string& outputDir, const GallerySettings& settings) {
  GalleryResult result;
  const std::vector<std::string> names = ListTemplates(library);
  std::error_code ec;
  fs::create_directories(outputDir, ec);
  // An existing folder is not an error here. Without a folder nothing can be written, so all
  // templates count as failed.
  if (ec) {
    log::Error("[Gallery] RunGallery - cannot make " + outputDir + ": " + ec.message());
    result.failed = names;
    return result;
  }

  std::unique_ptr<Engine> ownEngine;
  // Declared before the driver and the screen, so an engine made here is destroyed after both.
  if (!Engine::Current()) ownEngine = std::make_unique<Engine>();
  Engine& engine = *Engine::Current();
  HeadlessDriver driver(engine);
  HeadlessScreen screen(settings.width, settings.height, settings.safeAreaInsets);
  screen.clearColor = Palette::background;

  for (const std::string& name : names) {
    Canvas* canvas = CreateCanvas("Gallery " + name, kGallerySortingOrder);
    Element* root = canvas->element();
    Element* background = CreateUiElement(root, "Background");
    RectOf(background)->Stretch();
    background->AddComponent<Image>()->SetColor(Palette::background);

    if (!library.Instantiate(name, root)) {
      log::Error("[Gallery] RunGallery - " + name + " skipped: " + library.lastError());
      result.failed.push_back(name);
      Element::Destroy(root);
      driver.Step();
      continue;
    }
    // Gives the copy's animators a frame to initialize, which ShowHiddenLayers depends on.
    driver.Step();
    ShowHiddenLayers(root, settings.showParameters);
    // The result is not used: a copy still moving at the limit is logged there and pictured
    // anyway.
    StepUntilSettled(driver, root, name, settings.settle);
    Canvas::ForceUpdateCanvases();
    // The extension is appended, not replaced, so a template file "a.b.json" has the name "a.b"
    // and gives "a.b.png".
    const std::string file = (fs::path(outputDir) / (name + ".png")).string();
    if (screen.SaveScreenshot(file)) {
      result.written.push_back(name);
    } else {
      result.failed.push_back(name);
    }
    Element::Destroy(root);
    driver.Step();
  }
  log::Info("[Gallery] RunGallery - " + std::to_string(result.written.size()) + " written, " +
            std::to_string(result.failed.size()) + " failed, in " + outputDir);
  return result;
}

}  // namespace kx::ui
