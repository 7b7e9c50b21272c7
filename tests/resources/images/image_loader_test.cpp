/*
 * Runs the image loader inside a headless engine, with a resource manager whose loading routine
 * makes textures of the size named in the URI. A test builds an inactive view, sets its URL,
 * activates it and steps frames until the picture or the placeholder is shown. The factory counts
 * loads, which lets tests tell a new load from a resource that was reused. Together they cover
 * scaling, failure, views without a width, and letting go of resources.
 */
#include "resources/images/image_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/storage/app_folders.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/layout/rect_transform.h"
#include "resources/loading/manager.h"
#include "testing/temp_dir.h"

namespace kx::ResourceLoading {
namespace {

// "tex://<width>x<height>" loads as a texture of that size; anything else
// fails.
class SizedTextureRoutine : public ILoadingRoutine {
 public:
  explicit SizedTextureRoutine(int* loads) : loads_(loads) {}
  Routine Exec(std::string uri, std::shared_ptr<const ConsoleServer>, bool) override {
    ++*loads_;
    int w = 0, h = 0;
    // Waiting a frame keeps the load from finishing at once, so tests can see the feedback while
    // it is under way.
    co_await WaitFrame();
    // Both numbers must be read for a texture to be made. Otherwise `result_` stays null while
    // `done_` still becomes true, which is how this routine reports a failure.
    if (std::sscanf(uri.c_str(), "tex://%dx%d", &w, &h) == 2) result_ = ui::Texture::Solid(w, h, ui::Color::white());
    done_ = true;
  }
  bool IsDone() const override { return done_; }
  PlatformObject Resource() const override { return result_; }

 private:
  int* loads_;
  bool done_ = false;
  ui::TexturePtr result_;
};

class SizedTextureFactory : public ILoadingRoutineFactory {
 public:
  std::unique_ptr<ILoadingRoutine> MakeRoutine(Resource::EType) override {
    // Routines get a pointer to the factory's counter, so the factory has to outlive them.
    return std::make_unique<SizedTextureRoutine>(&loads);
  }
  int loads = 0;
};

class ImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::AppFolders::SetTemporaryCachePath(dir.path() / "none");
    // The manager must exist before a view becomes active, since that is when the loader asks for
    // its resource.
    engine.CreateElement("ResourceManager")->AddComponent<Manager>(factory);
  }
  void TearDown() override { platform::AppFolders::Reset(); }

  // A view of the given size with its raw image and loader, inactive until
  // the test sets it up.
  ImageLoader* MakeView(float width, float height, ScalingType scaling) {
    // Kept inactive while it is put together, so the loader does not start before its fields are
    // set. `image` and `feedback` always refer to the newest view, so tests work with one view at
    // a time.
    Element* e = ui::CreateUiElement(nullptr, "view");
    e->SetActive(false);
    ui::RectOf(e)->SetSize({width, height});
    image = e->AddComponent<ui::RawImage>();
    feedback = ui::CreateUiElement(e, "spinner");
    feedback->SetActive(false);
    ImageLoader* loader = e->AddComponent<ImageLoader>();
    loader->scalingType = scaling;
    loader->loadingFeedback = feedback;
    loader->placeholderTexture = placeholder;
    return loader;
  }
  bool Shown(const ui::TexturePtr& texture = nullptr) const {
    // Without an argument this means a real picture, neither empty nor the placeholder; with one
    // it means exactly that texture.
    return texture ? image->texture() == texture : image->texture() && image->texture() != placeholder;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) driver.Step();
  }

  ::kx::testing::TempDir dir;
  // The driver holds a reference to the engine and so must be declared after it.
  Engine engine;
  HeadlessDriver driver{engine};
  std::shared_ptr<SizedTextureFactory> factory = std::make_shared<SizedTextureFactory>();
  ui::TexturePtr placeholder = ui::Texture::Solid(1, 1, ui::Color::white());
  ui::RawImage* image = nullptr;
  Element* feedback = nullptr;
};

TEST_F(ImageLoaderTest, FitsTexturesByEachRule) {
  struct Case {
    const char* uri;
    float w, h;
    ScalingType scaling;
    // Fit shrinks the view around the picture. 400x200 in 100x100 becomes 100x50, and the 50 left
    // over is split into 25 at the bottom and 25 at the top. 100x400 becomes 25 wide, leaving 75;
    // half of that is 37.5, and the expected offset is the whole number 37.
    ui::Vector2 offsetMin, offsetMax;  // change from the initial offsets
    // Crop keeps the view and shows the middle of the texture. 400x200 in a square needs half its
    // width, so x starts at (1 - 0.5) / 2 = 0.25. The 50x50 picture under Fit keeps the view as
    // well, but its uv width is 2: the picture fills the height and the middle half of the width.
    ui::Rect uv;
  } cases[] = {
      {"tex://400x200", 100, 100, ScalingType::Fit, {0, 25}, {0, -25}, {0, 0, 1, 1}},
      {"tex://100x400", 100, 100, ScalingType::Fit, {37, 0}, {-37, 0}, {0, 0, 1, 1}},
      {"tex://200x100", 200, 100, ScalingType::Fit, {0, 0}, {0, 0}, {0, 0, 1, 1}},
      {"tex://400x200", 100, 100, ScalingType::Crop, {0, 0}, {0, 0}, {0.25f, 0, 0.5f, 1}},
      {"tex://100x400", 100, 100, ScalingType::Crop, {0, 0}, {0, 0}, {0, 0.375f, 1, 0.25f}},
      {"tex://50x50", 200, 100, ScalingType::Fit, {0, 0}, {0, 0}, {-0.5f, 0, 2, 1}},
      {"tex://400x200", 100, 100, ScalingType::Stretch, {0, 0}, {0, 0}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    ImageLoader* loader = MakeView(c.w, c.h, c.scaling);
    ui::RectTransform* rect = ui::RectOf(loader->element());
    // Giving the view a size already sets offsets, so only the change from these values is
    // compared.
    const ui::Vector2 min0 = rect->offsetMin(), max0 = rect->offsetMax();
    loader->SetImageUrl(c.uri);
    loader->element()->SetActive(true);
    // Checked before any frame is stepped: activating the view shows the feedback straight away.
    EXPECT_TRUE(feedback->activeSelf()) << c.uri;
    ASSERT_TRUE(driver.RunUntil([&] { return Shown(); }, 5)) << c.uri;
    EXPECT_FALSE(feedback->activeSelf()) << c.uri;
    EXPECT_FLOAT_EQ(rect->offsetMin().x - min0.x, c.offsetMin.x) << c.uri;
    EXPECT_FLOAT_EQ(rect->offsetMin().y - min0.y, c.offsetMin.y) << c.uri;
    EXPECT_FLOAT_EQ(rect->offsetMax().x - max0.x, c.offsetMax.x) << c.uri;
    EXPECT_FLOAT_EQ(rect->offsetMax().y - max0.y, c.offsetMax.y) << c.uri;
    EXPECT_FLOAT_EQ(image->uvRect.x, c.uv.x) << c.uri;
    EXPECT_FLOAT_EQ(image->uvRect.y, c.uv.y) << c.uri;
    EXPECT_FLOAT_EQ(image->uvRect.width, c.uv.width) << c.uri;
    EXPECT_FLOAT_EQ(image->uvRect.height, c.uv.height) << c.uri;
    // The frame afterwards lets the engine finish the removal before the next case builds its
    // view.
    Element::Destroy(loader->element());
    Frames(1);
  }
}

TEST_F(ImageLoaderTest, NoImageRequestsNothingAndShowsThePlaceholder) {
  for (const char* uri : {"", "none://"}) {
    ImageLoader* loader = MakeView(100, 100, ScalingType::Fit);
    loader->SetImageUrl(uri);
    loader->element()->SetActive(true);
    Frames(5);
    EXPECT_EQ(loader->textureResource, nullptr) << uri;
    EXPECT_TRUE(Shown(placeholder)) << uri;
    EXPECT_FALSE(feedback->activeSelf()) << uri;
    Element::Destroy(loader->element());
    Frames(1);
  }
  // Covers both URIs, as the factory is shared by the whole test.
  EXPECT_EQ(factory->loads, 0);
}

TEST_F(ImageLoaderTest, AFailedLoadHidesTheFeedbackAndKeepsThePlaceholder) {
  ImageLoader* loader = MakeView(100, 100, ScalingType::Fit);
  loader->SetImageUrl("broken://picture");
  loader->element()->SetActive(true);
  EXPECT_TRUE(feedback->activeSelf());
  ASSERT_TRUE(driver.RunUntil([&] { return !feedback->activeSelf(); }, 5));
  // A failed resource stays attached to the loader, so its state can still be read.
  ASSERT_NE(loader->textureResource, nullptr);
  EXPECT_EQ(loader->textureResource->State, Resource::EState::Error);
  EXPECT_TRUE(Shown(placeholder));

  // Bound to a picture, then to none: the picture goes, the placeholder
  // comes back and nothing more is asked for.
  loader->SetImageUrl("tex://10x10");
  ASSERT_TRUE(driver.RunUntil([&] { return Shown(); }, 5));
  loader->SetImageUrl("none://");
  EXPECT_EQ(loader->textureResource, nullptr);
  EXPECT_TRUE(Shown(placeholder));
  Frames(3);
  EXPECT_EQ(factory->loads, 2);
}

TEST_F(ImageLoaderTest, AViewWithoutWidthKeepsTheTextureUntilLaidOut) {
  ImageLoader* loader = MakeView(0, 100, ScalingType::Fit);
  loader->SetImageUrl("tex://10x10");
  loader->element()->SetActive(true);
  // With no width the picture cannot be fitted, so the loader keeps it in `receivedTexture` until
  // there is one.
  ASSERT_TRUE(driver.RunUntil([&] { return loader->receivedTexture != nullptr; }, 5));
  Frames(3);
  EXPECT_FALSE(Shown());
  // Infinity means that no frame is needed until something else changes, and 0 that one is wanted
  // now.
  constexpr double kNever = std::numeric_limits<double>::infinity();
  EXPECT_EQ(loader->IdleSeconds(), kNever) << "nothing to do until a layout gives it a width";
  ui::RectOf(loader->element())->SetSize({100, 100});
  EXPECT_EQ(loader->IdleSeconds(), 0) << "the waiting texture can be shown now";
  Frames(1);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(loader->receivedTexture, nullptr);
  EXPECT_EQ(loader->IdleSeconds(), kNever);
  Frames(1);
  std::string demands;
  for (const std::string& who : engine.FrameDemands()) demands += who + "; ";
  // Checks the engine as a whole, so anything else asking for frames fails here too and is listed
  // by name.
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever) << "a shown picture asks for no frames: " << demands;
}

TEST_F(ImageLoaderTest, ChangingTheUrlSwapsTheResourceOnlyWhileActive) {
  ImageLoader* loader = MakeView(100, 100, ScalingType::Fit);
  loader->SetImageUrl("tex://10x10");
  EXPECT_EQ(loader->textureResource, nullptr);  // inactive: only stored
  loader->element()->SetActive(true);
  ASSERT_TRUE(driver.RunUntil([&] { return Shown(); }, 5));
  // Holding the resource lets its counters be read after the loader has dropped it. RefCount is 1
  // although this pointer exists too, so it counts users and not pointers.
  ResourcePtr first = loader->textureResource;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->RefCount, 1);

  loader->SetImageUrl("tex://20x10");
  // The old resource is released inside SetImageUrl, before the new one has loaded, so the
  // placeholder shows in between.
  EXPECT_EQ(first->RefCount, 0);
  EXPECT_EQ(first->LoadCount, 0);
  EXPECT_TRUE(Shown(placeholder));
  // The width tells the new 20x10 picture from the old 10x10 one.
  ASSERT_TRUE(driver.RunUntil([&] { return Shown() && image->texture()->width() == 20; }, 5));
  EXPECT_EQ(loader->textureResource->URI, "tex://20x10");

  // Deactivated: lets go (placeholder back), and loads again when shown.
  loader->element()->SetActive(false);
  EXPECT_EQ(loader->textureResource, nullptr);
  EXPECT_TRUE(Shown(placeholder));
  loader->element()->SetActive(true);
  ASSERT_TRUE(driver.RunUntil([&] { return Shown() && image->texture()->width() == 20; }, 5));
  EXPECT_EQ(factory->loads, 2);  // the second showing came back within the grace period
}

}  // namespace
}  // namespace kx::ResourceLoading
