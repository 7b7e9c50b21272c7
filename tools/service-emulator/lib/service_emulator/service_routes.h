// The controller service, the push back-end and the admin routes: which
// route a request is for, and its answer. Runs on the server thread; the
// shared records it reads are locked, so tests may change them at any time.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "service_emulator/console_registry.h"
#include "service_emulator/content_store.h"
#include "service_emulator/emulator_log.h"
#include "service_emulator/fault_table.h"
#include "service_emulator/http_types.h"
#include "service_emulator/options.h"
#include "service_emulator/request_log.h"

namespace kx::service_emulator {

struct ControllerSession {
  std::string sessionId;  // handed to the phone, comes back as X-Rilo-SessionId
  std::string ticket;     // from the Authorization header that opened it
  std::string sdkSessionId;
  bool hasMobileInfo = false;
};

struct PunchRecord {
  std::string pairingCode;
  std::string control;  // host:port dialled, empty when the console has none
  std::string line;     // the order sent, without the line end
  bool delivered = false;
  std::string reply;    // the console's answer line, when it gave one
  std::string error;
};

using Reply = std::function<void(OutgoingResponse)>;
using Params = std::vector<std::string>;

class ServiceRoutes {
 public:
  using Handler = void (ServiceRoutes::*)(const IncomingRequest&, const Params&, Reply);

  struct Resolved {
    std::string route;  // fault route name; empty for admin routes and unknown paths
    bool admin = false;
    Handler handler = nullptr;  // null: answer `failure`
    Params params;              // path pieces matched by placeholders
    OutgoingResponse failure;   // 404 or 405 when nothing matched
  };

  ServiceRoutes(const EmulatorOptions& options, EmulatorLog& log, RequestLog& requests,
                boost::asio::any_io_executor executor);

  // Base of the addresses put into answers, e.g. "http://127.0.0.1:8080/".
  void SetBaseUrl(std::string baseUrl);

  Resolved Resolve(const IncomingRequest& request) const;
  void Run(const Resolved& resolved, const IncomingRequest& request, Reply reply);

  ConsoleRegistry& Consoles() { return consoles_; }
  FaultTable& Faults() { return faults_; }
  ContentStore& Content() { return content_; }
  std::vector<ControllerSession> Sessions() const;
  std::vector<PunchRecord> Punches() const;

  // Route handlers; public only so that the route table can name them.
  // Controller service.
  void OpenSession(const IncomingRequest& request, const Params& params, Reply reply);
  void PairingInfo(const IncomingRequest& request, const Params& params, Reply reply);
  void InitiatePunchPairing(const IncomingRequest& request, const Params& params, Reply reply);
  void TrackingEvents(const IncomingRequest& request, const Params& params, Reply reply);
  void Profiles(const IncomingRequest& request, const Params& params, Reply reply);
  void Songs(const IncomingRequest& request, const Params& params, Reply reply);
  void Items(const IncomingRequest& request, const Params& params, Reply reply);
  void CarouselPage(const IncomingRequest& request, const Params& params, Reply reply);
  void UgcLike(const IncomingRequest& request, const Params& params, Reply reply);
  void UgcUnlike(const IncomingRequest& request, const Params& params, Reply reply);
  void UgcReport(const IncomingRequest& request, const Params& params, Reply reply);
  void UgcView(const IncomingRequest& request, const Params& params, Reply reply);
  // Push back-end and pictures.
  void PushRegister(const IncomingRequest& request, const Params& params, Reply reply);
  void Asset(const IncomingRequest& request, const Params& params, Reply reply);
  // Admin.
  void AdminListConsoles(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminAddConsoles(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminClearConsoles(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminRemoveConsole(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminListFaults(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminSetFaults(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminClearFaults(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminListRequests(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminClearRequests(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminSetContent(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminResetContent(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminListPunches(const IncomingRequest& request, const Params& params, Reply reply);
  void AdminListSessions(const IncomingRequest& request, const Params& params, Reply reply);

 private:

  // Header checks shared by the controller-service routes; an answer when
  // the request must be refused.
  std::optional<OutgoingResponse> CheckClientHeaders(const IncomingRequest& request) const;
  std::optional<OutgoingResponse> CheckSession(const IncomingRequest& request) const;
  // The body as a JSON document; an answer when it is missing or unreadable.
  std::optional<OutgoingResponse> ReadJsonBody(const IncomingRequest& request, bool required,
                                               LightJSON::JSONPtr* out) const;
  void ModifyUgc(const std::string& ugcId, const std::string& property, bool set, Reply reply);
  std::string BaseUrl() const;
  std::string NewGuid();

  const EmulatorOptions& options_;
  EmulatorLog& log_;
  RequestLog& requests_;
  boost::asio::any_io_executor executor_;
  ConsoleRegistry consoles_;
  FaultTable faults_;
  ContentStore content_;

  mutable std::mutex mutex_;  // guards what follows
  std::string baseUrl_;
  std::vector<ControllerSession> sessions_;
  std::vector<PunchRecord> punches_;
  std::map<std::string, int> likes_;
  std::map<std::string, int> views_;
  std::map<std::string, int> reports_;
  uint64_t guidCounter_ = 0;
  uint64_t guidSeed_ = 0;
};

}  // namespace kx::service_emulator
