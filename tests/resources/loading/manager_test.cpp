/*
 * Drives a `Manager` one frame at a time with fake loaders and checks when loads start, when
 * callbacks come and when objects are given back. A view takes a hold with `NewResource` and asks
 * with `LoadResource`; the request is queued, a later frame passes it to a worker, and the
 * callback follows once the routine is done. `UnloadResource` and `ReleaseResource` undo the two
 * steps, after which a grace period counted in frames begins. Many checks therefore depend on the
 * exact number of frames stepped before them. The last tests bring factories of their own, to look
 * at the server passed to a load and at work done on other threads.
 */
#include "resources/loading/manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "testing/counting_waker.h"
#include "resources/loading/fake_loading.h"
#include "resources/loading/load_worker.h"
#include "testing/temp_dir.h"

namespace kx::ResourceLoading {
namespace {

using testing::FakeFactory;
using testing::FakeObject;
using State = Resource::EState;
constexpr auto kTexture = Resource::EType::Texture;
// The answer of `IdleSeconds` and `SecondsToNextFrame` when no frame is wanted.
constexpr double kNever = std::numeric_limits<double>::infinity();

// Records every call of one view's callback.
struct View {
  std::vector<ResourcePtr> calls;
  // The callback captures `this`, so a view must stay where it was built: a copy's callback would
  // still write to the original.
  OnResourceLoaded callback{[this](const ResourcePtr& r) { calls.push_back(r); }};
};

// A fresh engine, manager and factory for each test. The factory is shared with the manager, so a
// test can change its plans and read its records while loads run.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No cache folder: nothing to clean, loads start at once.
    platform::AppFolders::SetTemporaryCachePath(dir.path() / "no-cache");
    manager = engine.CreateElement("ResourceManager")->AddComponent<Manager>(factory);
  }
  void TearDown() override { platform::AppFolders::Reset(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) driver.Step();
  }
  // Steps until `done` holds; false after `limit` frames.
  template <class F>
  bool FramesUntil(F done, int limit = 50) {
    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more after the last step.
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      driver.Step();
    }
    return done();
  }

  ::kx::testing::TempDir dir;
  Engine engine;
  HeadlessDriver driver{engine};
  std::shared_ptr<FakeFactory> factory = std::make_shared<FakeFactory>();
  Manager* manager = nullptr;
};

// Both requests are made before any frame runs, so the second finds the resource in the cache but
// not yet loaded.
TEST_F(ManagerTest, TwoHoldersOfOneUriShareOneLoadAndBothCallbacks) {
  View a, b;
  ResourcePtr ra = manager->NewResource("http://h/a.png", kTexture, false);
  manager->LoadResource(ra, a.callback);
  ResourcePtr rb = manager->NewResource("http://h/a.png", kTexture, false);
  manager->LoadResource(rb, b.callback);

  ASSERT_EQ(ra, rb);
  // `RefCount` counts the `NewResource` calls and `LoadCount` the `LoadResource` calls; copies of
  // the pointer change neither.
  EXPECT_EQ(ra->RefCount, 2);
  EXPECT_EQ(ra->LoadCount, 2);
  ASSERT_TRUE(FramesUntil([&] { return !a.calls.empty() && !b.calls.empty(); }));
  EXPECT_EQ(factory->LoadsOf("http://h/a.png"), 1);
  EXPECT_EQ(a.calls.size(), 1u);
  EXPECT_EQ(b.calls.size(), 1u);
  EXPECT_EQ(a.calls[0], ra);
  EXPECT_EQ(ra->State, State::Idle);
  ASSERT_NE(ra->PlatformResource, nullptr);
  EXPECT_EQ(ra->PlatformResourceAs<FakeObject>()->uri, "http://h/a.png");
  // One entry, as there was one load, and that load was allowed to use the disk cache.
  EXPECT_EQ(factory->diskCacheFlags, std::vector<bool>{true});
}

TEST_F(ManagerTest, ObjectLivesOneHundredFramesAfterTheLastViewLetsGo) {
  const std::string uri = "http://h/grace.png";
  View first;
  ResourcePtr r = manager->NewResource(uri, kTexture, false);
  manager->LoadResource(r, first.callback);
  ASSERT_TRUE(FramesUntil([&] { return !first.calls.empty(); }));
  // Keeps the first object alive, so that the comparison at the end cannot be fooled by a new
  // object at the same address.
  PlatformObject object = r->PlatformResource;

  // Leaves, and a view comes back within the grace period: same object,
  // no new load.
  manager->UnloadResource(r, first.callback);
  manager->ReleaseResource(r);
  // Well inside the 100 frames, so the object must still be there.
  Frames(60);
  EXPECT_EQ(r->State, State::Unloading);
  EXPECT_EQ(r->PlatformResource, object);
  View second;
  ResourcePtr again = manager->NewResource(uri, kTexture, false);
  ASSERT_EQ(again, r);
  manager->LoadResource(again, second.callback);
  ASSERT_TRUE(FramesUntil([&] { return !second.calls.empty(); }));
  EXPECT_EQ(again->PlatformResource, object);
  EXPECT_EQ(again->State, State::Idle);
  EXPECT_EQ(factory->LoadsOf(uri), 1);

  // Leaves for good: the request is taken in the next frame, then the
  // object lives 100 more frames.
  manager->UnloadResource(again, second.callback);
  manager->ReleaseResource(again);
  Frames(1);
  EXPECT_EQ(again->State, State::Unloading);
  // 1 + 99 frames since the request: the last frame in which the object is still there.
  Frames(99);
  EXPECT_EQ(again->PlatformResource, object);
  EXPECT_TRUE(manager->IsCached(uri));
  // The 101st frame gives back the object and drops the cache entry together.
  Frames(1);
  EXPECT_EQ(again->PlatformResource, nullptr);
  EXPECT_EQ(again->State, State::Idle);
  EXPECT_FALSE(manager->IsCached(uri));
  EXPECT_EQ(factory->destroyed, std::vector<std::string>{uri});

  // A later view loads it anew.
  View third;
  ResourcePtr fresh = manager->NewResource(uri, kTexture, false);
  // `r` still points to the dropped resource, so a different pointer proves that a new entry was
  // made.
  EXPECT_NE(fresh, r);
  manager->LoadResource(fresh, third.callback);
  ASSERT_TRUE(FramesUntil([&] { return !third.calls.empty(); }));
  EXPECT_EQ(factory->LoadsOf(uri), 2);
  EXPECT_NE(fresh->PlatformResource, object);
}

TEST_F(ManagerTest, BuiltInAssetsGoBackToTheAssetStore) {
  View v;
  ResourcePtr r = manager->NewResource("local://Flags/FR", kTexture, false);
  manager->LoadResource(r, v.callback);
  ASSERT_TRUE(FramesUntil([&] { return !v.calls.empty(); }));
  manager->UnloadResource(r, v.callback);
  manager->ReleaseResource(r);
  // One frame to take the request, 100 of grace and one to spare.
  Frames(102);
  EXPECT_EQ(factory->builtInUnloads, std::vector<std::string>{"local://Flags/FR"});
  EXPECT_TRUE(factory->destroyed.empty());
}

TEST_F(ManagerTest, AnotherTypeThanTheCachedOneIsRefused) {
  ResourcePtr r = manager->NewResource("http://h/x.png", kTexture, false);
  log::LogCapture capture;
  // 7 has no name among the types, so the message shows the number.
  ResourcePtr other = manager->NewResource("http://h/x.png", static_cast<Resource::EType>(7), false);
  EXPECT_EQ(other, nullptr);
  EXPECT_TRUE(capture.Has(log::Level::Error,
                          "Resource type mismatch: requested http://h/x.png with type 7 but in cache it exists "
                          "with type Texture"));
  // The refused request took no hold.
  EXPECT_EQ(r->RefCount, 1);
}

TEST_F(ManagerTest, AFailedLoadAnswersEveryWaiterAndLaterRequestsAtOnce) {
  const std::string uri = "http://h/broken.png";
  factory->plans[uri].succeed = false;
  factory->plans[uri].frames = 3;
  View a, b;
  ResourcePtr r = manager->NewResource(uri, kTexture, false);
  manager->LoadResource(r, a.callback);
  // The result is not needed, since it is `r` again; the call takes the second view's hold.
  manager->NewResource(uri, kTexture, false);
  manager->LoadResource(r, b.callback);
  ASSERT_TRUE(FramesUntil([&] { return !a.calls.empty() && !b.calls.empty(); }));
  EXPECT_EQ(r->State, State::Error);
  EXPECT_EQ(a.calls[0]->PlatformResource, nullptr);
  EXPECT_EQ(b.calls[0], r);

  // Asked again while held: the next pass answers, nothing is loaded.
  View c;
  manager->NewResource(uri, kTexture, false);
  manager->LoadResource(r, c.callback);
  Frames(1);
  ASSERT_EQ(c.calls.size(), 1u);
  EXPECT_EQ(c.calls[0]->State, State::Error);
  EXPECT_EQ(factory->LoadsOf(uri), 1);

  // Every view stops asking but one still holds it; asked again during the
  // grace period, it is still the failed resource.
  manager->UnloadResource(r, a.callback);
  manager->UnloadResource(r, b.callback);
  manager->UnloadResource(r, c.callback);
  // Three holds were taken and two are given back. The resource still goes to Unloading with one
  // hold left: what starts the grace period is that nobody asks for it any more.
  manager->ReleaseResource(r);
  manager->ReleaseResource(r);
  Frames(5);
  EXPECT_EQ(r->State, State::Unloading);
  View d;
  // No `NewResource` before this: the hold that was left covers the fourth view.
  manager->LoadResource(r, d.callback);
  Frames(2);
  ASSERT_EQ(d.calls.size(), 1u);
  EXPECT_EQ(r->State, State::Error);
  EXPECT_EQ(factory->LoadsOf(uri), 1);

  // Once it has left the cache, a new one is tried again.
  manager->UnloadResource(r, d.callback);
  manager->ReleaseResource(r);
  // The default limit of 50 frames would end before the grace period does.
  ASSERT_TRUE(FramesUntil([&] { return !manager->IsCached(uri); }, 150));
  // The plan is read when a routine starts, so the change applies to the next load.
  factory->plans[uri].succeed = true;
  View e;
  ResourcePtr fresh = manager->NewResource(uri, kTexture, false);
  manager->LoadResource(fresh, e.callback);
  ASSERT_TRUE(FramesUntil([&] { return !e.calls.empty(); }));
  EXPECT_EQ(factory->LoadsOf(uri), 2);
  EXPECT_NE(fresh->PlatformResource, nullptr);
}

TEST_F(ManagerTest, APermanentResourceStaysInTheCache) {
  const std::string uri = "local://DancerProfile/avatar_loading";
  View v;
  ResourcePtr r = manager->NewResource(uri, kTexture, true);
  // One hold for the caller and one that the cache keeps for itself. The caller's release brings
  // it to 1, never to 0, and so the entry stays.
  EXPECT_EQ(r->RefCount, 2);
  manager->LoadResource(r, v.callback);
  ASSERT_TRUE(FramesUntil([&] { return !v.calls.empty(); }));
  manager->UnloadResource(r, v.callback);
  manager->ReleaseResource(r);
  // Far beyond the grace period, so an entry that could leave would have left.
  Frames(250);
  EXPECT_TRUE(manager->IsCached(uri));
  EXPECT_EQ(r->RefCount, 1);
  // Its object is given back like any other; the entry itself stays.
  EXPECT_EQ(r->PlatformResource, nullptr);
  EXPECT_EQ(manager->NewResource(uri, kTexture, false), r);
  // A later non-permanent request does not move it either.
  EXPECT_EQ(r->RefCount, 2);
}

// A queued operation is judged by the state in which it is found: when its turn comes nobody asks
// for the resource any more, so no load starts and no callback is made.
TEST_F(ManagerTest, ReleasingWithAnOperationQueuedQueuesNothingMore) {
  View v;
  ResourcePtr r = manager->NewResource("http://h/q.png", kTexture, false);
  manager->LoadResource(r, v.callback);
  EXPECT_EQ(manager->pendingOperationCount(), 1u);
  manager->UnloadResource(r, v.callback);
  manager->ReleaseResource(r);
  EXPECT_EQ(manager->pendingOperationCount(), 1u);
  // The 50 frames allowed here are fewer than the grace period, so the entry has to leave without
  // waiting it out: there is no object to keep.
  ASSERT_TRUE(FramesUntil([&] { return !manager->IsCached("http://h/q.png"); }));
  EXPECT_TRUE(v.calls.empty());
  EXPECT_EQ(factory->LoadsOf("http://h/q.png"), 0);
}

TEST_F(ManagerTest, AWithdrawnCallbackIsNotCalled) {
  const std::string uri = "http://h/w.png";
  // Five frames of loading, so that after the two stepped below the load is still running when one
  // view withdraws.
  factory->plans[uri].frames = 5;
  View leaving, staying;
  ResourcePtr r = manager->NewResource(uri, kTexture, false);
  manager->LoadResource(r, leaving.callback);
  manager->NewResource(uri, kTexture, false);
  manager->LoadResource(r, staying.callback);
  Frames(2);
  manager->UnloadResource(r, leaving.callback);
  manager->ReleaseResource(r);
  ASSERT_TRUE(FramesUntil([&] { return !staying.calls.empty(); }));
  EXPECT_TRUE(leaving.calls.empty());
  // Only the leaving view's request was taken off; the load went on for the other.
  EXPECT_EQ(r->LoadCount, 1);
}

TEST_F(ManagerTest, ACallbackThatAsksAgainIsAnsweredOnTheNextPass) {
  const std::string uri = "http://h/again.png";
  View inner;
  ResourcePtr r = manager->NewResource(uri, kTexture, false);
  // Asks again from inside the delivery. The new callback must wait for the next pass and must not
  // join the round under way.
  OnResourceLoaded outer([&](const ResourcePtr& loaded) {
    manager->NewResource(uri, kTexture, false);
    manager->LoadResource(loaded, inner.callback);
  });
  manager->LoadResource(r, outer);
  // Stops on the object and not on the inner callback, so as to look at the moment between the two
  // passes.
  ASSERT_TRUE(FramesUntil([&] { return r->PlatformResource != nullptr; }));
  EXPECT_TRUE(inner.calls.empty());
  Frames(1);
  EXPECT_EQ(inner.calls.size(), 1u);
  EXPECT_EQ(r->LoadCount, 2);
  EXPECT_EQ(factory->LoadsOf(uri), 1);
}

TEST_F(ManagerTest, AtMostFourLoadsRunAndTheRestStartInRequestOrder) {
  auto hold = std::make_shared<bool>(true);
  // Sized once and never grown, because the callbacks point into their views.
  std::vector<View> views(6);
  std::vector<std::string> uris;
  for (int i = 0; i < 6; ++i) {
    uris.push_back("http://h/" + std::to_string(i) + ".png");
    // All six plans share one flag, so clearing it lets go of every load at the same time.
    factory->plans[uris.back()].hold = hold;
    manager->LoadResource(manager->NewResource(uris.back(), kTexture, false), views[static_cast<size_t>(i)].callback);
  }
  // Enough frames for the free workers to take loads; the held ones cannot finish, so the last two
  // stay in the queue.
  Frames(5);
  EXPECT_EQ(manager->loader().busyWorkerCount(), 4u);
  EXPECT_EQ(manager->loader().pendingLoadCount(), 2u);
  EXPECT_EQ(factory->started, std::vector<std::string>(uris.begin(), uris.begin() + 4));
  *hold = false;
  ASSERT_TRUE(FramesUntil([&] {
    for (const View& v : views)
      if (v.calls.empty()) return false;
    return true;
  }));
  // The two that waited were started in the order they were asked for.
  EXPECT_EQ(factory->started, uris);
  EXPECT_EQ(manager->loader().idleWorkerCount(), 4u);
}

// The factory returns no routine for a type other than Texture. The view must still get its
// answer, with the resource in Error, and not wait for ever.
TEST_F(ManagerTest, ATypeWithoutALoaderFails) {
  View v;
  ResourcePtr r = manager->NewResource("x://y", static_cast<Resource::EType>(3), false);
  manager->LoadResource(r, v.callback);
  ASSERT_TRUE(FramesUntil([&] { return !v.calls.empty(); }));
  EXPECT_EQ(r->State, State::Error);
}

// The second component is still created and returned, but it makes no workers and does not take
// the place of the one `Get` returns.
TEST_F(ManagerTest, ASecondManagerIsRefusedAndTheFirstStays) {
  log::LogCapture capture;
  Manager* second = engine.CreateElement("Another")->AddComponent<Manager>(factory);
  EXPECT_TRUE(capture.Has(log::Level::Error, "VIRirevodavEvo.Resources.Manager created twice!"));
  EXPECT_EQ(Manager::Get(), manager);
  EXPECT_EQ(second->element()->childCount(), 0u);
  EXPECT_EQ(manager->element()->GetComponentsInChildren<LoadWorker>().size(), 4u);
}

// Every step of a load and of its grace period keeps frames coming; once
// all is settled the manager and its workers let the loop sleep.
TEST_F(ManagerTest, FramesAreAskedForOnlyWhileSomethingIsUnderWay) {
  auto hold = std::make_shared<bool>(true);
  factory->plans["http://h/a.png"].hold = hold;
  // Lets the start settle first; there is no cache folder to clean.
  Frames(2);
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever) << "a manager with nothing to do";

  View v;
  ResourcePtr r = manager->NewResource("http://h/a.png", kTexture, false);
  manager->LoadResource(r, v.callback);
  EXPECT_EQ(manager->IdleSeconds(), 0) << "an operation is queued";
  // Takes the request from the queue to a worker, where the flag holds it.
  Frames(3);
  ASSERT_EQ(manager->loader().busyWorkerCount(), 1u);
  EXPECT_EQ(manager->IdleSeconds(), 0) << "a worker's load has to be watched";
  *hold = false;
  ASSERT_TRUE(FramesUntil([&] { return !v.calls.empty(); }));
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever) << "loaded and delivered";

  manager->UnloadResource(r, v.callback);
  manager->ReleaseResource(r);
  EXPECT_EQ(manager->IdleSeconds(), 0);
  // The request has been taken and now waits among the loader's unloads.
  Frames(2);
  ASSERT_EQ(manager->loader().pendingUnloadCount(), 1u);
  EXPECT_EQ(manager->IdleSeconds(), 0) << "the grace period counts frames";
  // The limit is the grace period plus ten frames for taking the request and for the removal.
  ASSERT_TRUE(FramesUntil([&] { return !manager->IsCached("http://h/a.png"); }, Loader::kUnloadDelayFrames + 10));
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);
}

TEST_F(ManagerTest, AHandedOverLoadNeedsTheWorkersNextFrame) {
  // A worker of the test's own, beside the manager's four, so that nothing else gives it loads.
  LoadWorker* worker = engine.CreateElement("w")->AddComponent<LoadWorker>();
  Frames(1);
  EXPECT_EQ(worker->IdleSeconds(), kNever);
  ASSERT_TRUE(worker->Launch(std::make_shared<Resource>("a", kTexture), factory->MakeRoutine(kTexture), nullptr, true));
  // The routine starts only in the worker's next frame, so that frame has to be asked for.
  EXPECT_EQ(worker->IdleSeconds(), 0);
  Frames(1);
  EXPECT_EQ(worker->IdleSeconds(), kNever) << "the routine reports its own waits";
  worker->Clear();
  EXPECT_EQ(worker->IdleSeconds(), kNever);
}

TEST_F(ManagerTest, AWorkerHandedASecondLoadIgnoresIt) {
  LoadWorker* worker = engine.CreateElement("w")->AddComponent<LoadWorker>();
  auto r1 = std::make_shared<Resource>("a", kTexture);
  auto r2 = std::make_shared<Resource>("b", kTexture);
  // No frame is stepped between the two launches, so the first load is still in place when the
  // second comes.
  EXPECT_TRUE(worker->Launch(r1, factory->MakeRoutine(kTexture), nullptr, true));
  log::LogCapture capture;
  EXPECT_FALSE(worker->Launch(r2, factory->MakeRoutine(kTexture), nullptr, true));
  EXPECT_TRUE(capture.Has(log::Level::Error, "Launching new load task while the previous has not yet been finished!"));
  // The refused call leaves the first load untouched.
  EXPECT_EQ(worker->resource(), r1);
}

TEST(ManagerServer, TheResourceServerIsHandedToEachLoad) {
  // Notes the server it is given and ends without waiting for a frame.
  struct ServerRoutine : ILoadingRoutine {
    // Points into the factory, which the test keeps alive longer than the load.
    std::shared_ptr<const ConsoleServer>* seen;
    bool done = false;
    explicit ServerRoutine(std::shared_ptr<const ConsoleServer>* s) : seen(s) {}
    Routine Exec(std::string, std::shared_ptr<const ConsoleServer> server, bool) override {
      *seen = server;
      done = true;
      co_return;
    }
    bool IsDone() const override { return done; }
    // No object, so the load does not succeed; the view is called all the same, and that is all
    // the test waits for.
    PlatformObject Resource() const override { return nullptr; }
  };
  struct ServerFactory : ILoadingRoutineFactory {
    std::shared_ptr<const ConsoleServer> seen;
    std::unique_ptr<ILoadingRoutine> MakeRoutine(Resource::EType) override {
      return std::make_unique<ServerRoutine>(&seen);
    }
  };
  ::kx::testing::TempDir dir;
  platform::AppFolders::SetTemporaryCachePath(dir.path() / "none");
  Engine engine;
  HeadlessDriver driver{engine};
  auto serverFactory = std::make_shared<ServerFactory>();
  Manager* m = engine.CreateElement("m")->AddComponent<Manager>(serverFactory);
  ConsoleServer console;
  console.PairingUrl = "https://192.168.1.20:8080";
  console.TitleId = "KX2024";
  m->SetResourceServer(console);
  ASSERT_NE(m->ResourceServer(), nullptr);
  View v;
  m->LoadResource(m->NewResource("covers/a.jpg", kTexture, false), v.callback);
  ASSERT_TRUE(driver.RunUntil([&] { return !v.calls.empty(); }, 10));
  // Shows that the routine ran and was given a server; the next check compares its contents.
  ASSERT_NE(serverFactory->seen, nullptr);
  EXPECT_EQ(serverFactory->seen->PairingUrl, console.PairingUrl);
  // Taking the server away leaves a null pointer, not an empty server.
  m->SetResourceServer(std::nullopt);
  EXPECT_EQ(m->ResourceServer(), nullptr);
  platform::AppFolders::Reset();
}

// The rule for real work: a routine hands it to a thread and waits for its
// flag frame by frame; only the frame thread writes the resource.
class ThreadedRoutine : public ILoadingRoutine {
 public:
  // A `std::thread` destroyed while joinable ends the program. A load dropped midway therefore
  // waits here for its thread, which also still writes to this object.
  ~ThreadedRoutine() override {
    if (worker_.joinable()) worker_.join();
  }
  Routine Exec(std::string uri, std::shared_ptr<const ConsoleServer>, bool) override {
    worker_ = std::thread([this, uri] {
      produced_ = std::make_shared<FakeObject>(FakeObject{uri + " decoded"});
      // Stored last, with release. The acquire load in the wait below pairs with it, so once the
      // flag is seen `produced_` is complete.
      finished_.store(true, std::memory_order_release);
    });
    WaitUntil finished([this] { return finished_.load(std::memory_order_acquire); });
    co_await finished;
    // The flag was the thread's last act, so this join hardly blocks the frame.
    worker_.join();
    result_ = produced_;
    // Set after `result_`, so that a finished routine already has its object.
    done_ = true;
  }
  bool IsDone() const override { return done_; }
  PlatformObject Resource() const override { return result_; }

 private:
  std::thread worker_;
  std::atomic<bool> finished_{false};
  // Written by the thread and read by the frame thread only after the flag and the join.
  std::shared_ptr<FakeObject> produced_;
  PlatformObject result_;
  // A plain bool is enough, as only the frame thread touches it.
  bool done_ = false;
};

TEST(ManagerThreads, WorkDoneOnAnotherThreadComesBackOnTheFrameThread) {
  struct ThreadedFactory : ILoadingRoutineFactory {
    std::unique_ptr<ILoadingRoutine> MakeRoutine(Resource::EType) override {
      return std::make_unique<ThreadedRoutine>();
    }
  };
  ::kx::testing::TempDir dir;
  platform::AppFolders::SetTemporaryCachePath(dir.path() / "none");
  Engine engine;
  HeadlessDriver driver{engine};
  Manager* m = engine.CreateElement("m")->AddComponent<Manager>(std::make_shared<ThreadedFactory>());
  std::vector<std::thread::id> callbackThreads;
  std::vector<ResourcePtr> resources;
  OnResourceLoaded callback([&](const ResourcePtr&) { callbackThreads.push_back(std::this_thread::get_id()); });
  // Eight loads for four workers, so workers have to take a second load after their first.
  for (int i = 0; i < 8; ++i) {
    resources.push_back(m->NewResource("http://h/t" + std::to_string(i), kTexture, false));
    m->LoadResource(resources.back(), callback);
  }
  ASSERT_TRUE(driver.RunUntil([&] { return callbackThreads.size() == 8; }, 10));
  // This test steps the frames itself, so its own thread is the frame thread.
  for (auto id : callbackThreads) EXPECT_EQ(id, std::this_thread::get_id());
  // Checks that results are not mixed up between the loads running side by side.
  EXPECT_EQ(resources[3]->PlatformResourceAs<FakeObject>()->uri, "http://h/t3 decoded");
  platform::AppFolders::Reset();
}

}  // namespace
}  // namespace kx::ResourceLoading
