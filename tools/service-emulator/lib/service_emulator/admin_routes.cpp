// Routes under /_admin/ through which a test or a person steers the emulator
// while it runs. They are neither recorded nor subject to faults.
#include "service_emulator/service_routes.h"

namespace kx::service_emulator {

using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

OutgoingResponse Ok(const JSONPtr& document) { return JsonResponse(200, JSON::Stringify(document)); }

JSONPtr Count(const char* key, size_t n) {
  auto json = JSON::Object();
  json->SetField(key, static_cast<int>(n));
  return json;
}

}  // namespace

void ServiceRoutes::AdminListConsoles(const IncomingRequest&, const Params&, Reply reply) {
  auto list = JSON::Array();
  // All() returns a copy of the list, so the registry is not locked while the JSON is built and
  // may change meanwhile.
  for (const ConsoleEntry& entry : consoles_.All()) list->Elements().push_back(ConsoleToJson(entry));
  reply(Ok(list));
}

void ServiceRoutes::AdminAddConsoles(const IncomingRequest& request, const Params&, Reply reply) {
  JSONPtr body = JSON::TryParse(request.body);
  std::string error;
  // The whole body is read before anything is registered, so one bad console among several leaves
  // the registry as it was.
  auto entries = ConsolesFromJson(body, &error);
  if (!entries) {
    log_.Write("AdminAddConsoles", error);
    return reply(ErrorResponse(400, "BadConsole", error));
  }
  // Register replaces an entry with the same pairing code, so the count in the answer is that of
  // consoles in the request: two with one code report 2 but leave one entry. Moving the entries
  // out does not change the vector's size.
  for (ConsoleEntry& entry : *entries) consoles_.Register(std::move(entry));
  reply(Ok(Count("registered", entries->size())));
}

void ServiceRoutes::AdminClearConsoles(const IncomingRequest&, const Params&, Reply reply) {
  consoles_.Clear();
  reply(Ok(JSON::Object()));
}

void ServiceRoutes::AdminRemoveConsole(const IncomingRequest&, const Params& params, Reply reply) {
  // Remove itself reports whether the code was known, so there is no separate lookup that another
  // request could get in between.
  if (!consoles_.Remove(params[0])) return reply(ErrorResponse(404, "NotFound", "no console " + params[0]));
  reply(Ok(JSON::Object()));
}

void ServiceRoutes::AdminListFaults(const IncomingRequest&, const Params&, Reply reply) {
  auto json = JSON::Object();
  for (const auto& [route, fault] : faults_.All()) json->SetField(route, FaultToText(fault));
  reply(Ok(json));
}

void ServiceRoutes::AdminSetFaults(const IncomingRequest& request, const Params&, Reply reply) {
  // {"pairing-info": "503", "*": "delay:200"}; "none" lifts a switch.
  JSONPtr body = JSON::TryParse(request.body);
  if (!body || !body->IsObject()) {
    return reply(ErrorResponse(400, "BadFaults", "expected an object of route name to fault"));
  }
  // Faults are collected here first and set only once every one has parsed. With {"songs": "503",
  // "nowhere": "503"} the unknown second route refuses the request and songs keeps its earlier
  // fault.
  std::vector<std::pair<std::string, Fault>> parsed;
  for (const auto& [route, value] : body->Children()) {
    std::string error;
    if (!IsFaultRoute(route)) error = "fault: unknown route \"" + route + "\"";
    std::optional<Fault> fault;
    // A route error leaves fault empty and skips the parsing, so all three kinds of failure meet
    // in the one check below and the first message is kept.
    if (error.empty()) {
      if (!value || !value->IsString()) {
        error = "fault: the kind of \"" + route + "\" must be a string";
      } else {
        fault = ParseFault(value->StringValue(), &error);
      }
    }
    if (!fault) {
      log_.Write("AdminSetFaults", error);
      return reply(ErrorResponse(400, "BadFaults", error));
    }
    parsed.emplace_back(route, *fault);
  }
  for (const auto& [route, fault] : parsed) faults_.Set(route, fault);
  // Answers with every fault now in force, not only those just sent. An empty object thus changes
  // nothing and simply lists them.
  AdminListFaults(request, {}, std::move(reply));
}

void ServiceRoutes::AdminClearFaults(const IncomingRequest&, const Params&, Reply reply) {
  faults_.Clear();
  reply(Ok(JSON::Object()));
}

void ServiceRoutes::AdminListRequests(const IncomingRequest&, const Params&, Reply reply) {
  reply(Ok(requests_.ToJson()));
}

void ServiceRoutes::AdminClearRequests(const IncomingRequest&, const Params&, Reply reply) {
  requests_.Clear();
  reply(Ok(JSON::Object()));
}

void ServiceRoutes::AdminSetContent(const IncomingRequest& request, const Params& params, Reply reply) {
  // The name is checked before the body, so an unknown name gets 404 even when the body is
  // malformed as well.
  if (!ContentStore::IsName(params[0])) return reply(ErrorResponse(404, "NotFound", "no content " + params[0]));
  JSONPtr body = JSON::TryParse(request.body);
  if (!body) return reply(ErrorResponse(400, "MalformedBody", "the body is not JSON"));
  content_.Set(params[0], body);
  reply(Ok(JSON::Object()));
}

void ServiceRoutes::AdminResetContent(const IncomingRequest&, const Params& params, Reply reply) {
  if (!ContentStore::IsName(params[0])) return reply(ErrorResponse(404, "NotFound", "no content " + params[0]));
  // A null pointer stands for no replacement. AdminSetContent cannot pass one by accident, because
  // it refuses a body that did not parse.
  content_.Set(params[0], nullptr);
  reply(Ok(JSON::Object()));
}

void ServiceRoutes::AdminListPunches(const IncomingRequest&, const Params&, Reply reply) {
  auto list = JSON::Array();
  // One object per punch record, in the order Punches() gives them; with no records the answer is
  // an empty array, not an error.
  for (const PunchRecord& punch : Punches()) {
    auto json = JSON::Object();
    json->SetField("pairingCode", punch.pairingCode);
    json->SetField("control", punch.control);
    json->SetField("line", punch.line);
    json->SetField("delivered", punch.delivered);
    json->SetField("reply", punch.reply);
    json->SetField("error", punch.error);
    list->Elements().push_back(json);
  }
  reply(Ok(list));
}

void ServiceRoutes::AdminListSessions(const IncomingRequest&, const Params&, Reply reply) {
  auto list = JSON::Array();
  for (const ControllerSession& session : Sessions()) {
    auto json = JSON::Object();
    json->SetField("sessionId", session.sessionId);
    json->SetField("sdkSessionId", session.sdkSessionId);
    // Tells only whether mobile info is present; its content is not part of the answer.
    json->SetField("hasMobileInfo", session.hasMobileInfo);
    list->Elements().push_back(json);
  }
  reply(Ok(list));
}

}  // namespace kx::service_emulator
