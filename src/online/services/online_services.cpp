/*
 * Installs two hooks that tie the service objects to the online engine's life. The create hook
 * fills the engine's static slots, with every service except tracking given the same HTTP engine;
 * the destroy hook acts on the session alone, whose SDK facade needs an explicit release.
 */
#include "online/services/online_services.h"

#include <memory>

#include "online/engine/online_engine.h"
#include "online/services/carousel_service.h"
#include "online/services/customizable_item_database_service.h"
#include "online/services/dancer_profile_service.h"
#include "online/services/news_service.h"
#include "online/services/session_service.h"
#include "online/services/song_database_service.h"
#include "online/services/tracking_service.h"
#include "online/services/ugc_service.h"

namespace kx {

void RegisterOnlineServices() {
  OnlineEngine::ServiceHooks hooks;
  // Captures nothing: the HTTP engine and configuration are read from the engine passed in when
  // the hook runs, not at registration.
  hooks.create = [](OnlineEngine& online) {
    const std::shared_ptr<IHttpEngine>& engine = online.httpEngine;
    const CrvservicesConfig& config = online.crvConfig;
    OnlineEngine::Carousel = std::make_shared<CarouselService>(engine);
    OnlineEngine::CustomizableItemDatabase = std::make_shared<CustomizableItemDatabaseService>(engine);
    OnlineEngine::DancerProfile = std::make_shared<DancerProfileService>(engine);
    OnlineEngine::News = std::make_shared<NewsService>(engine, config.ApplicationID, config.SpaceID);
    OnlineEngine::Session = std::make_shared<SessionService>(engine, config.RiloEnvironment, config.ApplicationID);
    OnlineEngine::SongDatabase = std::make_shared<SongDatabaseService>(engine);
    OnlineEngine::Tracking = std::make_shared<TrackingService>();
    OnlineEngine::Ugc = std::make_shared<UgcService>(engine);
  };
  hooks.destroy = [](OnlineEngine&) {
    // The slot may still be empty if create never ran. This hook leaves it filled, and a refresh
    // on the destroyed session rejects.
    if (OnlineEngine::Session) OnlineEngine::Session->Destroy();
  };
  OnlineEngine::SetServiceHooks(std::move(hooks));
}

}  // namespace kx
