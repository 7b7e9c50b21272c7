/*
 * Picks the handler for a request by comparing its path and method with a fixed table, and holds
 * the checks and helpers that handlers share. Resolve only decides: it returns a handler with the
 * path pieces it needs, or a ready error answer, and Run then carries that decision out. Keeping
 * the two apart lets a caller look at the fault route name before anything is answered. Sessions,
 * punches, the base address and the id counter share one mutex that is not recursive, so code
 * holding it must not call a method that locks it again.
 */
#include "service_emulator/service_routes.h"

#include <cstdio>
#include <iterator>
#include <random>

namespace kx::service_emulator {

using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

// One row of the route table. A null route name is what marks a row as admin; Resolve tests for it
// before making a string of it.
struct RouteDef {
  const char* method;
  const char* pattern;  // segments; "{}" matches one, "**" the rest (none or more)
  const char* route;    // fault route name; nullptr for admin routes
  ServiceRoutes::Handler handler;
};

// Keeps empty pieces, so "profile/" becomes "profile" and an empty segment, which differs from
// plain "profile".
std::vector<std::string> SplitPattern(const char* pattern) {
  std::vector<std::string> out;
  std::string text(pattern);
  size_t start = 0;
  while (true) {
    size_t slash = text.find('/', start);
    out.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

bool Match(const std::vector<std::string>& pattern, const std::vector<std::string>& segments, Params* params) {
  params->clear();
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == "**") {
      std::string rest;
      for (size_t j = i; j < segments.size(); ++j) rest += "/" + segments[j];
      params->push_back(rest);
      return true;
    }
    if (i >= segments.size()) return false;
    if (pattern[i] == "{}") {
      // An empty segment never fills a placeholder, so a path with nothing where the id belongs
      // does not reach a handler with an empty id.
      if (segments[i].empty()) return false;
      params->push_back(segments[i]);
    } else if (pattern[i] != segments[i]) {
      return false;
    }
  }
  // The pattern is used up here; path segments left over mean that the path is longer than the
  // route.
  return i == segments.size();
}

using S = ServiceRoutes;

// Rows are tried from the top and the first one fitting both path and method wins, so a broader
// pattern added above a narrower one would hide it. Rows may share a route name: the four ugc rows
// are one route as far as faults are concerned.
const RouteDef kRoutes[] = {
    {"POST", "sessions/v1/session", "session", &S::OpenSession},
    {"GET", "sessions/v1/pairing-info", "pairing-info", &S::PairingInfo},
    {"POST", "sessions/v1/initiate-punch-pairing", "initiate-punch-pairing", &S::InitiatePunchPairing},
    {"POST", "tracking/v1/events", "tracking", &S::TrackingEvents},
    {"GET", "profile/v2/profiles", "profiles", &S::Profiles},
    {"GET", "songdb/v1/songs", "songs", &S::Songs},
    {"GET", "customizable-itemdb/v1/items", "items", &S::Items},
    {"POST", "carousel/v2/pages/**", "carousel", &S::CarouselPage},
    {"PUT", "ugc/v2/ugcs/{}/like", "ugc", &S::UgcLike},
    {"DELETE", "ugc/v2/ugcs/{}/like", "ugc", &S::UgcUnlike},
    {"POST", "ugc/v2/ugcs/{}/reports", "ugc", &S::UgcReport},
    {"POST", "ugc/v2/ugcs/{}/views", "ugc", &S::UgcView},
    {"GET", "profile/", "push-register", &S::PushRegister},
    {"GET", "assets/**", "assets", &S::Asset},
    {"GET", "_admin/consoles", nullptr, &S::AdminListConsoles},
    {"POST", "_admin/consoles", nullptr, &S::AdminAddConsoles},
    {"DELETE", "_admin/consoles", nullptr, &S::AdminClearConsoles},
    {"DELETE", "_admin/consoles/{}", nullptr, &S::AdminRemoveConsole},
    {"GET", "_admin/faults", nullptr, &S::AdminListFaults},
    {"POST", "_admin/faults", nullptr, &S::AdminSetFaults},
    {"DELETE", "_admin/faults", nullptr, &S::AdminClearFaults},
    {"GET", "_admin/requests", nullptr, &S::AdminListRequests},
    {"DELETE", "_admin/requests", nullptr, &S::AdminClearRequests},
    {"POST", "_admin/content/{}", nullptr, &S::AdminSetContent},
    {"PUT", "_admin/content/{}", nullptr, &S::AdminSetContent},
    {"DELETE", "_admin/content/{}", nullptr, &S::AdminResetContent},
    {"GET", "_admin/punches", nullptr, &S::AdminListPunches},
    {"GET", "_admin/sessions", nullptr, &S::AdminListSessions},
};

// Splits the patterns once, on the first call. Entry i belongs to row i of kRoutes, and Resolve
// indexes both with the same number, so the list must keep the table's order and length.
const std::vector<std::vector<std::string>>& Patterns() {
  static const std::vector<std::vector<std::string>> patterns = [] {
    std::vector<std::vector<std::string>> list;
    for (const RouteDef& def : kRoutes) list.push_back(SplitPattern(def.pattern));
    return list;
  }();
  return patterns;
}

}  // namespace

ServiceRoutes::ServiceRoutes(const EmulatorOptions& options, EmulatorLog& log, RequestLog& requests,
                             boost::asio::any_io_executor executor)
    : options_(options), log_(log), requests_(requests), executor_(std::move(executor)) {
  std::random_device device;
  // Two draws fill the upper and lower half of the seed, so that ids differ from one run to the
  // next.
  guidSeed_ = (static_cast<uint64_t>(device()) << 32) ^ device();
  // The options only give the starting state; later changes go to these tables and leave the
  // options alone.
  for (const ConsoleEntry& entry : options.consoles) consoles_.Register(entry);
  for (const auto& [route, fault] : options.faults) faults_.Set(route, fault);
  for (const auto& [name, document] : options.content) content_.Set(name, document);
}

void ServiceRoutes::SetBaseUrl(std::string baseUrl) {
  std::lock_guard<std::mutex> lock(mutex_);
  baseUrl_ = std::move(baseUrl);
}

std::string ServiceRoutes::BaseUrl() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return baseUrl_;
}

// A path that fits no row gives 404, while one that fits only under other methods gives 405 with
// those methods listed. PATCH on "_admin/content/x" passes three rows and yields "Allow: POST,
// PUT, DELETE".
ServiceRoutes::Resolved ServiceRoutes::Resolve(const IncomingRequest& request) const {
  Resolved resolved;
  auto segments = SplitPath(request.path);
  if (!segments) {
    resolved.failure = ErrorResponse(400, "MalformedPath", "the path holds a broken escape");
    return resolved;
  }
  std::string allowed;
  const auto& patterns = Patterns();
  for (size_t i = 0; i < std::size(kRoutes); ++i) {
    Params params;
    if (!Match(patterns[i], *segments, &params)) continue;
    if (request.method != kRoutes[i].method) {
      // A substring search is enough to avoid duplicates because no method name in the table is
      // contained in another.
      if (allowed.find(kRoutes[i].method) == std::string::npos) {
        allowed += (allowed.empty() ? "" : ", ") + std::string(kRoutes[i].method);
      }
      continue;
    }
    resolved.admin = kRoutes[i].route == nullptr;
    resolved.route = resolved.admin ? "" : kRoutes[i].route;
    resolved.handler = kRoutes[i].handler;
    resolved.params = std::move(params);
    return resolved;
  }
  // No row matched, so the first segment decides; a mistyped admin path still counts as admin.
  resolved.admin = !segments->empty() && segments->front() == "_admin";
  if (!allowed.empty()) {
    resolved.failure = ErrorResponse(405, "MethodNotAllowed", request.method + " is not served here");
    resolved.failure.headers.push_back({"Allow", allowed});
  } else {
    resolved.failure = ErrorResponse(404, "NotFound", "no route " + request.path);
  }
  return resolved;
}

// The answer goes through the callback instead of a return value, so a handler owns its reply and
// can pass it on.
void ServiceRoutes::Run(const Resolved& resolved, const IncomingRequest& request, Reply reply) {
  if (!resolved.handler) {
    reply(resolved.failure);
    return;
  }
  (this->*resolved.handler)(request, resolved.params, std::move(reply));
}

// Returns a copy made under the lock, as a reference would let the caller read the list while a
// handler changes it.
std::vector<ControllerSession> ServiceRoutes::Sessions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessions_;
}

std::vector<PunchRecord> ServiceRoutes::Punches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return punches_;
}

// The checks run in a fixed order and the first failure decides the answer, so a request lacking
// several headers is told only about one. An empty expected value in the options switches that
// comparison off, but the header itself must still be present.
std::optional<OutgoingResponse> ServiceRoutes::CheckClientHeaders(const IncomingRequest& request) const {
  auto missing = [](const char* name, int status) {
    return ErrorResponse(status, "MissingHeader", std::string(name) + " header is required");
  };
  const std::string* appId = request.Header("Crv-AppId");
  if (!appId || appId->empty()) return missing("Crv-AppId", 400);
  if (!options_.expectedAppId.empty() && *appId != options_.expectedAppId) {
    return ErrorResponse(403, "UnknownApplication", "Crv-AppId " + *appId + " is not registered");
  }
  const std::string* authorization = request.Header("Authorization");
  if (!authorization || authorization->empty()) return missing("Authorization", 401);
  // The prefix "Crv_v1 " is seven characters long, so a length of exactly seven means that no
  // ticket follows.
  if (!StartsWith(*authorization, "Crv_v1 ") || authorization->size() == 7) {
    return ErrorResponse(401, "InvalidAuthorization", "Authorization must read \"Crv_v1 <ticket>\"");
  }
  const std::string* language = request.Header("Accept-Language");
  if (!language || language->empty()) return missing("Accept-Language", 400);
  const std::string* sku = request.Header("X-SkuId");
  if (!sku || sku->empty()) return missing("X-SkuId", 400);
  if (!options_.expectedSkuId.empty() && *sku != options_.expectedSkuId) {
    return ErrorResponse(400, "UnknownSku", "X-SkuId " + *sku + " is not a product of this service");
  }
  return std::nullopt;
}

std::optional<OutgoingResponse> ServiceRoutes::CheckSession(const IncomingRequest& request) const {
  if (auto refused = CheckClientHeaders(request)) return refused;
  const std::string* sessionId = request.Header("X-Rilo-SessionId");
  if (!sessionId || sessionId->empty()) {
    return ErrorResponse(401, "MissingHeader", "X-Rilo-SessionId header is required");
  }
  // CheckClientHeaders has already made sure that the header exists and is longer than the prefix;
  // without that call first, this dereference and the substr would not be valid.
  std::string ticket = request.Header("Authorization")->substr(7);
  std::lock_guard<std::mutex> lock(mutex_);
  for (const ControllerSession& session : sessions_) {
    if (session.sessionId != *sessionId) continue;
    if (session.ticket != ticket) {
      return ErrorResponse(401, "SessionTicketMismatch", "the session was opened with another ticket");
    }
    return std::nullopt;
  }
  return ErrorResponse(401, "UnknownSession", "no session " + *sessionId);
}

// No refusal does not mean that there is a document: an empty body that is not required leaves
// *out null, and the caller has to test for it.
std::optional<OutgoingResponse> ServiceRoutes::ReadJsonBody(const IncomingRequest& request, bool required,
                                                            JSONPtr* out) const {
  *out = nullptr;
  if (request.body.empty()) {
    if (required) return ErrorResponse(400, "MissingBody", "a JSON body is required");
    return std::nullopt;
  }
  const std::string* type = request.Header("Content-Type");
  // Only the start is compared, so "application/json; charset=utf-8" passes too.
  if (!type || !StartsWith(*type, "application/json")) {
    return ErrorResponse(415, "UnsupportedMediaType", "the body must be sent as application/json");
  }
  *out = JSON::TryParse(request.body);
  if (!*out) {
    log_.Write("ReadJsonBody", request.method + " " + request.target + ": the body is not JSON");
    return ErrorResponse(400, "MalformedBody", "the body is not JSON");
  }
  return std::nullopt;
}

// Takes the mutex itself, so it must not be called with the lock held. Only the counter needs it;
// the generator is local to the call.
std::string ServiceRoutes::NewGuid() {
  uint64_t counter;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    counter = ++guidCounter_;
  }
  // Multiplying by an odd constant modulo 2^64 maps different counters to different values, so
  // each call within a run seeds the generator differently.
  std::mt19937_64 mix(guidSeed_ ^ (counter * 0x9E3779B97F4A7C15ull));
  uint64_t a = mix();
  uint64_t b = mix();
  char text[40];
  // Lays out a version 4 GUID: the literal 4 is the version digit, and 0x8000 over 14 random bits
  // sets the variant, so 0x1234 becomes 9234. The text has 36 characters and fits the buffer with
  // its terminator.
  std::snprintf(text, sizeof(text), "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0x0FFF),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return text;
}

}  // namespace kx::service_emulator
