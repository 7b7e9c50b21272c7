// Catalogue, profile, carousel and user-generated-content routes, the push
// back-end's registration and the pictures the catalogues point at.
#include "service_emulator/service_routes.h"

namespace kx::service_emulator {

using LightJSON::JSON;
using LightJSON::JSONPtr;

// A session refusal and a missing profileIds are answered before the override is looked up, so
// even an overridden document needs a valid query. The override then replaces the whole answer,
// whatever ids were asked for. Without one, the answer is an array with one built-in profile per
// id, in the order of the query and with duplicates kept.
void ServiceRoutes::Profiles(const IncomingRequest& request, const Params&, Reply reply) {
  if (auto refused = CheckSession(request)) return reply(*refused);
  const std::string* ids = request.Query("profileIds");
  if (!ids || ids->empty()) return reply(ErrorResponse(400, "MissingProfileIds", "the query needs profileIds="));
  if (JSONPtr document = content_.Override("profiles")) {
    return reply(JsonResponse(200, JSON::Stringify(document)));
  }
  auto list = JSON::Array();
  std::string rest = *ids;
  // Splits at commas and skips empty pieces: "p1,,p2" gives "p1", then an empty piece that adds
  // nothing, then "p2", and the loop ends because no comma is left. When find returns npos,
  // substr(0, npos) takes the whole rest. A query of commas alone gives an empty array, not an
  // error.
  while (true) {
    size_t comma = rest.find(',');
    std::string id = rest.substr(0, comma);
    if (!id.empty()) list->Elements().push_back(ContentStore::BuiltInProfile(id, BaseUrl()));
    if (comma == std::string::npos) break;
    rest = rest.substr(comma + 1);
  }
  reply(JsonResponse(200, JSON::Stringify(list)));
}

// The override is a private copy, so it can be serialized here without holding the store's lock.
void ServiceRoutes::Songs(const IncomingRequest& request, const Params&, Reply reply) {
  if (auto refused = CheckSession(request)) return reply(*refused);
  JSONPtr document = content_.Override("songs");
  if (!document) document = ContentStore::BuiltInSongs(BaseUrl());
  reply(JsonResponse(200, JSON::Stringify(document)));
}

void ServiceRoutes::Items(const IncomingRequest& request, const Params&, Reply reply) {
  if (auto refused = CheckSession(request)) return reply(*refused);
  JSONPtr document = content_.Override("items");
  if (!document) document = ContentStore::BuiltInItems(BaseUrl());
  reply(JsonResponse(200, JSON::Stringify(document)));
}

// The page name reaches only the built-in document; an override is returned unchanged for each
// page. A route without a captured page name gives an empty page.
void ServiceRoutes::CarouselPage(const IncomingRequest& request, const Params& params, Reply reply) {
  if (auto refused = CheckSession(request)) return reply(*refused);
  JSONPtr document = content_.Override("carousel");
  if (!document) document = ContentStore::BuiltInCarouselPage(params.empty() ? "" : params[0], BaseUrl());
  reply(JsonResponse(200, JSON::Stringify(document)));
}

// Common end of the four UGC handlers, which have checked the session by then. The property picks
// the counter: "like", "reports", and anything else counts as a view. The set flag matters only
// for "like".
void ServiceRoutes::ModifyUgc(const std::string& ugcId, const std::string& property, bool set, Reply reply) {
  auto answer = JSON::Object();
  answer->SetField("ugcId", ugcId);
  {
    // The lock covers the counters and the fields read from them, so the count in the answer
    // belongs to this request. It is released before reply runs, which keeps code outside this
    // class from running under the mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    if (property == "like") {
      // One phone likes a content at most once.
      likes_[ugcId] = set ? 1 : 0;
      answer->SetField("liked", set);
      answer->SetField("likeCount", likes_[ugcId]);
    } else if (property == "reports") {
      answer->SetField("reported", true);
      // Pre-increment, so the count sent back includes this report.
      answer->SetField("reportCount", ++reports_[ugcId]);
    } else {
      answer->SetField("viewCount", ++views_[ugcId]);
    }
  }
  reply(JsonResponse(200, JSON::Stringify(answer)));
}

// The route must capture the content id, since params[0] is read without looking at the size.
void ServiceRoutes::UgcLike(const IncomingRequest& request, const Params& params, Reply reply) {
  if (auto refused = CheckSession(request)) return reply(*refused);
  ModifyUgc(params[0], "like", true, std::move(reply));
}

// Sets the like to 0 instead of decrementing, so an unlike that follows no like also answers
// likeCount 0.
void ServiceRoutes::UgcUnlike(const IncomingRequest& request, const Params& params, Reply reply) {
  if (auto refused = CheckSession(request)) return reply(*refused);
  ModifyUgc(params[0], "like", false, std::move(reply));
}

void ServiceRoutes::UgcReport(const IncomingRequest& request, const Params& params, Reply reply) {
  if (auto refused = CheckSession(request)) return reply(*refused);
  ModifyUgc(params[0], "reports", true, std::move(reply));
}

// "views" matches neither named branch of ModifyUgc and so lands in its final one.
void ServiceRoutes::UgcView(const IncomingRequest& request, const Params& params, Reply reply) {
  if (auto refused = CheckSession(request)) return reply(*refused);
  ModifyUgc(params[0], "views", true, std::move(reply));
}

// Needs no controller session. The parameters are checked one after another and the first failure
// decides the error; on success they are echoed back and nothing is stored.
void ServiceRoutes::PushRegister(const IncomingRequest& request, const Params&, Reply reply) {
  // Treats an empty parameter like a missing one, so the checks below only have to test for null.
  auto need = [&request](const char* name) -> const std::string* {
    const std::string* value = request.Query(name);
    return value && !value->empty() ? value : nullptr;
  };
  const std::string* action = need("action");
  if (!action || *action != "register") return reply(ErrorResponse(400, "UnknownAction", "action must be register"));
  const std::string* product = need("productid");
  if (!product || !IsDigits(*product)) return reply(ErrorResponse(400, "MissingProduct", "productid is required"));
  const std::string* device = need("deviceuid");
  if (!device) return reply(ErrorResponse(400, "MissingDevice", "deviceuid is required"));
  const std::string* gcm = need("gcm_regid");
  const std::string* apns = need("devicetoken");
  // True when both tokens are missing or both are present; the request passes only with exactly
  // one. That lets the provider below be chosen from gcm alone.
  if ((gcm == nullptr) == (apns == nullptr)) {
    return reply(ErrorResponse(400, "MissingToken", "exactly one of gcm_regid and devicetoken is required"));
  }
  auto answer = JSON::Object();
  answer->SetField("status", "registered");
  answer->SetField("productid", *product);
  answer->SetField("deviceuid", *device);
  answer->SetField("provider", gcm ? "gcm" : "apns");
  reply(JsonResponse(200, JSON::Stringify(answer)));
}

// Needs no session and reads no file: each path that ends in ".png" gets the same picture, so the
// image addresses in the built-in documents all resolve.
void ServiceRoutes::Asset(const IncomingRequest&, const Params& params, Reply reply) {
  // The conditional yields a temporary string, and binding it to a const reference keeps it alive
  // to the end of the function.
  const std::string& path = params.empty() ? std::string() : params[0];
  // The size test must come first, because size() - 4 would wrap around for a shorter path. The
  // minimum of 5 also refuses a bare ".png", while "a.png" passes.
  if (path.size() < 5 || path.substr(path.size() - 4) != ".png") {
    return reply(ErrorResponse(404, "NotFound", "no picture " + path));
  }
  OutgoingResponse response;
  response.contentType = "image/png";
  response.body = TinyPng();
  reply(std::move(response));
}

}  // namespace kx::service_emulator
