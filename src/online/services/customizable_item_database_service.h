// The customizable items catalogue: GET customizable-itemdb/v1/items.
// Frame thread only.
#pragma once

#include <memory>

#include "json/json.h"
#include "online/http/i_http_engine.h"
#include "platform/engine/promise.h"

namespace kx {

class CustomizableItemDatabaseService {
 public:
  explicit CustomizableItemDatabaseService(std::shared_ptr<IHttpEngine> httpEngine)
      : httpEngine(std::move(httpEngine)) {}

  // Resolves with the reply object (item kinds to items by id).
  Promise<LightJSON::JSONPtr> QueryCustomizableItemDatabase();

  std::shared_ptr<IHttpEngine> httpEngine;
};

}  // namespace kx
