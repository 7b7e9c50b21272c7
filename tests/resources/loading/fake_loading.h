// A loader for the manager's tests: each URI's load takes a chosen number
// of frames and succeeds with a fresh object or fails, and the factory
// records what it was asked for.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/routine.h"
#include "resources/loading/loading_routine.h"

namespace kx::ResourceLoading::testing {

struct FakeObject {
  std::string uri;
};

struct LoadPlan {
  bool succeed = true;
  int frames = 1;
  // The load stays unfinished until the test clears this.
  std::shared_ptr<bool> hold;
};

class FakeFactory;

class FakeRoutine : public ILoadingRoutine {
 public:
  FakeRoutine(FakeFactory& factory) : factory_(factory) {}
  Routine Exec(std::string uri, std::shared_ptr<const ConsoleServer> server, bool useDiskCache) override;
  bool IsDone() const override { return done_; }
  PlatformObject Resource() const override { return result_; }

 private:
  FakeFactory& factory_;
  bool done_ = false;
  PlatformObject result_;
};

class FakeFactory : public ILoadingRoutineFactory {
 public:
  std::unique_ptr<ILoadingRoutine> MakeRoutine(Resource::EType type) override {
    ++made;
    if (type != Resource::EType::Texture) return nullptr;
    return std::make_unique<FakeRoutine>(*this);
  }
  void UnloadBuiltInAsset(const std::string& uri, PlatformObject& object) override {
    builtInUnloads.push_back(uri);
    object.reset();
  }
  void DestroyPlatformResource(const std::string& uri, PlatformObject& object) override {
    destroyed.push_back(uri);
    object.reset();
  }

  int LoadsOf(const std::string& uri) const {
    int n = 0;
    for (const auto& u : started) n += u == uri ? 1 : 0;
    return n;
  }

  std::map<std::string, LoadPlan> plans;
  int made = 0;
  std::vector<std::string> started;  // URIs, in the order routines began
  std::vector<bool> diskCacheFlags;
  std::vector<std::string> builtInUnloads;
  std::vector<std::string> destroyed;
};

inline Routine FakeRoutine::Exec(std::string uri, std::shared_ptr<const ConsoleServer>, bool useDiskCache) {
  factory_.started.push_back(uri);
  factory_.diskCacheFlags.push_back(useDiskCache);
  LoadPlan plan = factory_.plans[uri];
  for (int i = 0; i < plan.frames; ++i) co_await WaitFrame();
  if (plan.hold) {
    std::shared_ptr<bool> hold = plan.hold;
    WaitUntil released([hold] { return !*hold; });
    co_await released;
  }
  if (plan.succeed) result_ = std::make_shared<FakeObject>(FakeObject{uri});
  done_ = true;
}

}  // namespace kx::ResourceLoading::testing
