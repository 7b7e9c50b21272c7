// Session, pairing and tracking routes of the controller service.
#include <cmath>

#include "service_emulator/punch_dialer.h"
#include "service_emulator/service_routes.h"

namespace kx::service_emulator {

using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

OutgoingResponse BadBody(const std::string& message) { return ErrorResponse(400, "MalformedBody", message); }

// Accepts a null pointer, so the result of GetField can be tested directly when the member may be
// absent.
bool IsText(const JSONPtr& value) { return value && value->IsString(); }

}  // namespace

// Creates the session that the other controller routes ask for, so it checks only the client
// headers and the SDK session id. The body is optional, but a mobileInfo that is present must be
// complete. Validation comes first; a refused request leaves no session behind.
void ServiceRoutes::OpenSession(const IncomingRequest& request, const Params&, Reply reply) {
  if (auto refused = CheckClientHeaders(request)) return reply(*refused);
  const std::string* sdkSession = request.Header("Crv-SessionId");
  if (!sdkSession || sdkSession->empty()) {
    return reply(ErrorResponse(401, "MissingHeader", "Crv-SessionId header is required"));
  }
  JSONPtr body;
  if (auto refused = ReadJsonBody(request, false, &body)) return reply(*refused);
  bool hasMobileInfo = false;
  if (body) {
    if (!body->IsObject()) return reply(BadBody("the body must be an object"));
    if (body->HasField("mobileInfo")) {
      JSONPtr info = body->GetField("mobileInfo");
      // HasField was true, so this also refuses a mobileInfo that is present but null.
      if (!info || !info->IsObject()) return reply(BadBody("\"mobileInfo\" must be an object"));
      for (const char* key : {"language", "deviceId", "firstPartyToken", "platform"}) {
        if (!IsText(info->GetField(key))) {
          return reply(BadBody(std::string("\"mobileInfo.") + key + "\" must be a string"));
        }
      }
      // Only the token has to be non-empty; language, deviceId and platform may be empty strings.
      if (info->GetFieldAsString("firstPartyToken").empty()) {
        return reply(BadBody("\"mobileInfo.firstPartyToken\" is empty"));
      }
      hasMobileInfo = true;
    }
  }
  ControllerSession session;
  session.sessionId = NewGuid();
  // Skips the seven characters of "Crv_v1 ", so "Crv_v1 abc" stores "abc". The header is
  // dereferenced without a test and relies on CheckClientHeaders having accepted it above.
  session.ticket = request.Header("Authorization")->substr(7);
  session.sdkSessionId = *sdkSession;
  session.hasMobileInfo = hasMobileInfo;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each successful call appends a new session with a new id, also for an SDK session seen
    // before; earlier entries stay.
    sessions_.push_back(session);
  }
  auto answer = JSON::Object();
  answer->SetField("sessionId", session.sessionId);
  reply(JsonResponse(200, JSON::Stringify(answer)));
}

// The refusals go from general to specific: no code or a non-digit code is 400, and a well-formed
// code that no console has is 404.
void ServiceRoutes::PairingInfo(const IncomingRequest& request, const Params&, Reply reply) {
  if (auto refused = CheckSession(request)) return reply(*refused);
  const std::string* code = request.Query("code");
  if (!code || code->empty()) return reply(ErrorResponse(400, "MissingPairingCode", "the query needs code="));
  if (!IsDigits(*code)) {
    return reply(ErrorResponse(400, "MalformedPairingCode", "a pairing code is made of digits"));
  }
  auto entry = consoles_.Find(*code);
  if (!entry) return reply(ErrorResponse(404, "PairingCodeNotFound", "no console has pairing code " + *code));
  auto answer = JSON::Object();
  answer->SetField("pairingUrl", entry->pairingUrl);
  answer->SetField("tlsCertificate", entry->tlsCertificate);
  answer->SetField("titleId", entry->titleId);
  answer->SetField("displayName", entry->displayName);
  // Only consoles behind a NAT announce it; the phone reads an absent member as false.
  if (entry->requiresPunchPairing) answer->SetField("requiresPunchPairing", true);
  reply(JsonResponse(200, JSON::Stringify(answer)));
}

// Orders a console to dial the phone. The body and the console are checked first, then the order
// goes to the console's control address, and the phone is answered from the completion callback,
// after this function has returned. Each attempt that gets past the checks leaves one entry in
// punches_, whether it was sent or not.
void ServiceRoutes::InitiatePunchPairing(const IncomingRequest& request, const Params&, Reply reply) {
  if (auto refused = CheckSession(request)) return reply(*refused);
  JSONPtr body;
  if (auto refused = ReadJsonBody(request, true, &body)) return reply(*refused);
  if (!body->IsObject()) return reply(BadBody("the body must be an object"));
  JSONPtr code = body->GetField("pairingCode");
  JSONPtr ip = body->GetField("mobileIP");
  JSONPtr port = body->GetField("mobilePort");
  if (!IsText(code) || !IsDigits(code->StringValue())) {
    return reply(BadBody("\"pairingCode\" must be a string of digits"));
  }
  if (!IsText(ip) || !IsIpv4Text(ip->StringValue())) {
    return reply(BadBody("\"mobileIP\" must be a dotted IPv4 address"));
  }
  // A missing port or one that is not a JSON number becomes -1, which the range check refuses. The
  // floor comparison refuses fractions: 8080 passes, while 0, 65536, 80.5 and the string "8080" do
  // not.
  double portValue = port && port->IsNumber() ? port->NumberValue() : -1;
  if (portValue < 1 || portValue > 65535 || std::floor(portValue) != portValue) {
    return reply(BadBody("\"mobilePort\" must be a port number"));
  }
  auto entry = consoles_.Find(code->StringValue());
  if (!entry) {
    return reply(ErrorResponse(404, "PairingCodeNotFound", "no console has pairing code " + code->StringValue()));
  }

  PunchOrder order;
  order.controlHost = entry->controlHost;
  order.controlPort = entry->controlPort;
  // A configured connect-back host replaces the address the phone reported; the port is still the
  // phone's.
  order.connectHost = options_.connectBackHost.empty() ? ip->StringValue() : options_.connectBackHost;
  // The range check above guarantees that the value fits into 16 bits.
  order.connectPort = static_cast<uint16_t>(portValue);
  PunchRecord record;
  record.pairingCode = entry->pairingCode;
  record.line = PunchLine(order);
  // Drops the last character of the line, so the record and the log quote the order without its
  // ending.
  record.line.pop_back();
  // This only warns; the order is still sent.
  if (!IsLoopbackHost(order.connectHost)) {
    log_.Write("InitiatePunchPairing", "the console is told to dial " + order.connectHost +
                                           ", which is not a loopback address (see --connect-back-host)");
  }

  auto answer = JSON::Object();
  answer->SetField("pairingCode", entry->pairingCode);
  // A console without a control port is no error for the phone: the answer is 200 with status
  // "not-sent", and the reason is kept in the record.
  if (order.controlPort == 0) {
    record.error = "the console has no control port";
    log_.Write("InitiatePunchPairing", "console " + entry->pairingCode + " has no control port; nothing sent");
    {
      std::lock_guard<std::mutex> lock(mutex_);
      punches_.push_back(record);
    }
    answer->SetField("status", "not-sent");
    return reply(JsonResponse(200, JSON::Stringify(answer)));
  }
  record.control = order.controlHost + ":" + std::to_string(order.controlPort);
  // The callback owns copies of the record and the answer pointer and takes over reply, since the
  // locals are gone when it runs. It also holds this, so the routes object must outlive a pending
  // order. It is mutable because it completes the record.
  SendPunchOrder(executor_, order, options_.punchTimeout,
                 [this, record, answer, reply = std::move(reply)](PunchOutcome outcome) mutable {
                   record.delivered = outcome.delivered;
                   record.reply = outcome.reply;
                   record.error = outcome.error;
                   {
                     // The record is stored before any reply, so a client that has its answer can
                     // already find the entry.
                     std::lock_guard<std::mutex> lock(mutex_);
                     punches_.push_back(record);
                   }
                   // Three outcomes: not delivered gives 502 ConsoleUnreachable, delivered with an
                   // error gives 502 ConsoleRefused, and delivered without an error gives 200
                   // "requested".
                   if (!outcome.delivered) {
                     log_.Write("InitiatePunchPairing", "console control " + record.control + ": " + outcome.error);
                     return reply(ErrorResponse(502, "ConsoleUnreachable", "the console did not take the order"));
                   }
                   log_.Write("InitiatePunchPairing", "sent \"" + record.line + "\" to " + record.control +
                                                          (outcome.reply.empty() ? std::string(", no reply")
                                                                                 : ", reply \"" + outcome.reply + "\""));
                   // An error next to a successful delivery means that the console took the line
                   // but its reply counts as a refusal.
                   if (!outcome.error.empty()) {
                     return reply(ErrorResponse(502, "ConsoleRefused", "the console answered: " + outcome.reply));
                   }
                   answer->SetField("status", "requested");
                   reply(JsonResponse(200, JSON::Stringify(answer)));
                 });
}

// Checks the events and reports how many there were; they are not stored by this handler.
void ServiceRoutes::TrackingEvents(const IncomingRequest& request, const Params&, Reply reply) {
  // Events come from the online SDK's transport, which knows the ticket but
  // not the controller session.
  const std::string* appId = request.Header("Crv-AppId");
  if (!appId || appId->empty()) return reply(ErrorResponse(400, "MissingHeader", "Crv-AppId header is required"));
  const std::string* authorization = request.Header("Authorization");
  // A size of 7 is the bare prefix "Crv_v1 " with no ticket after it.
  if (!authorization || !StartsWith(*authorization, "Crv_v1 ") || authorization->size() == 7) {
    return reply(ErrorResponse(401, "InvalidAuthorization", "Authorization must read \"Crv_v1 <ticket>\""));
  }
  JSONPtr body;
  if (auto refused = ReadJsonBody(request, true, &body)) return reply(*refused);
  LightJSON::JSONList events;
  // A single event may be sent without an array; wrapping it lets one loop check both forms. An
  // empty array passes and answers accepted 0.
  if (body->IsArray()) {
    events = body->Elements();
  } else {
    events.push_back(body);
  }
  // One bad event refuses the whole batch, so accepted is either the full count or not sent at
  // all.
  for (const JSONPtr& event : events) {
    if (!event || !event->IsObject() || !IsText(event->GetField("name")) ||
        event->GetFieldAsString("name").empty()) {
      return reply(BadBody("every event is an object with a non-empty \"name\""));
    }
  }
  auto answer = JSON::Object();
  answer->SetField("accepted", static_cast<int>(events.size()));
  reply(JsonResponse(200, JSON::Stringify(answer)));
}

}  // namespace kx::service_emulator
