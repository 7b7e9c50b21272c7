/*
 * Requests the item catalogue; the route callback ignores the session record because the path
 * names none of its ids.
 */
#include "online/services/customizable_item_database_service.h"

#include "online/services/service_request.h"

namespace kx {

Promise<LightJSON::JSONPtr> CustomizableItemDatabaseService::QueryCustomizableItemDatabase() {
  return RefreshAndQuery(httpEngine, [](const GameSession&) {
    return ServiceRoute{"customizable-itemdb", 1, "/items", HttpMethod::Get};
  });
}

}  // namespace kx
