/*
 * Runs HTTP requests without blocking, on one libcurl multi handle per engine. Execute prepares a
 * Transfer, files it under its easy handle and makes sure a pump coroutine is running; the pump
 * drives the handle once per frame and ends when no transfer is left. Settle then resolves or
 * rejects the promise. Transfers leave the map before they are settled, because a continuation may
 * call back into the engine. Map and pump have no lock, so calls must stay on the thread that runs
 * the frames.
 */
#include "online/http/http_engine_client.h"

#include <curl/curl.h>

#include <map>
#include <utility>
#include <vector>

#include "app/core/global_routine_host.h"
#include "online/http/curl_support.h"
#include "online/http/http_client_proxy.h"
#include "platform/log/log.h"

namespace kx {

namespace {

// Owns everything libcurl points into during a transfer: body, header list, error buffer and
// collector. It lives behind a unique_ptr, so its address stays the same when ownership moves from
// the map to a list. A copy would free the same handle twice.
struct Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::optional<std::string> body;
  http_detail::ResponseCollector response;
  char error[CURL_ERROR_SIZE] = {};
  Promise<HttpResponse> promise;
  std::string label;  // "VERB URL" for the log
  bool failFromStatusCode = true;
  size_t errorQuoteBytes = 1024;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    // The easy handle refers to the header list, so it goes first. curl_slist_free_all accepts a
    // null list.
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

// What a finished transfer settles its promise with.
void Settle(Transfer& transfer, CURLcode code) {
  // Queries the easy handle, so the transfer must still own it here; being removed from the multi
  // handle does not matter.
  HttpRequestState state = http_detail::RequestStateFromCurl(code, http_detail::TransferConnected(transfer.easy));
  if (state != HttpRequestState::Finished) {
    log::Error("[HTTP] " + transfer.label + " (" + std::string(HttpRequestStateName(state)) + ")");
    if (transfer.response.tooLong || code == CURLE_FILESIZE_EXCEEDED)
      log::Info("[HTTP] " + transfer.label + " - " + http_detail::TooLongText(transfer.response.maxBytes));
    else if (transfer.error[0] != '\0')
      log::Info("[HTTP] " + transfer.label + " - " + transfer.error);
    // No status is reported for an unfinished exchange, so -1 takes its place.
    transfer.promise.Reject(HTTPReqStateStatusCode(state, -1));
    return;
  }
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  // 304 counts as success although it lies outside 200 to 299. With failFromStatusCode off, a 404
  // resolves with StatusCode 404; with it on, it rejects with Finished and 404.
  bool success = (status >= 200 && status <= 299) || status == 304 || !transfer.failFromStatusCode;
  if (!success) {
    log::Error("[HTTP] " + transfer.label + " (" + std::to_string(status) + "): " +
               http_detail::QuoteForLog(transfer.response.text, transfer.errorQuoteBytes));
    transfer.promise.Reject(HTTPReqStateStatusCode(HttpRequestState::Finished, static_cast<int32_t>(status)));
    return;
  }
  HttpResponse response;
  response.StatusCode = static_cast<int32_t>(status);
  response.Headers = std::move(transfer.response.headers);
  response.Body = http_detail::ParseBody(transfer.response.text);
  transfer.promise.Resolve(std::move(response));
}

}  // namespace

// Shared by the engine and its pump, so the libcurl handles stay valid for transfers in flight
// even after the engine is gone.
struct HttpEngine_Client::Multi {
  explicit Multi(HttpEngineSettings s) : settings(std::move(s)) {
    http_detail::EnsureCurlGlobalInit();
    handle = curl_multi_init();
  }
  ~Multi() {
    // libcurl wants easy handles detached before they are cleaned up, and the multi handle cleaned
    // up last.
    for (auto& [easy, transfer] : transfers) curl_multi_remove_handle(handle, easy);
    transfers.clear();
    curl_multi_cleanup(handle);
  }
  Multi(const Multi&) = delete;
  Multi& operator=(const Multi&) = delete;

  // Advances every transfer without waiting, then settles the finished ones.
  void Drive() {
    int running = 0;
    curl_multi_perform(handle, &running);
    std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> finished;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(handle, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = transfers.find(message->easy_handle);
      if (it == transfers.end()) continue;
      // Read before the removal below, because the message does not survive
      // curl_multi_remove_handle.
      CURLcode code = message->data.result;
      curl_multi_remove_handle(handle, it->first);
      finished.emplace_back(std::move(it->second), code);
      transfers.erase(it);
    }
    // Settled outside the loop: a callback may start new requests.
    for (auto& [transfer, code] : finished) Settle(*transfer, code);
  }

  HttpEngineSettings settings;
  CURLM* handle = nullptr;
  std::map<CURL*, std::unique_ptr<Transfer>> transfers;
  // Lets Execute see whether a pump is still running, so that one engine does not get two.
  RoutineHandle pump;
};

namespace {

// A frame loop that ends with transfers in flight never settles them. Their
// continuations may hold the engine that holds them, so they are dropped
// with the pump instead of keeping each other alive.
struct DropUnsettled {
  std::shared_ptr<HttpEngine_Client::Multi> multi;
  ~DropUnsettled() {
    // The transfers are destroyed when this list goes out of scope, after the map has been
    // cleared. Whatever their continuations release then cannot disturb the loop over the map.
    // After a normal end the map is already empty and nothing happens.
    std::vector<std::unique_ptr<Transfer>> dropped;
    for (auto& [easy, transfer] : multi->transfers) {
      curl_multi_remove_handle(multi->handle, easy);
      dropped.push_back(std::move(transfer));
    }
    multi->transfers.clear();
  }
};

Routine Pump(std::shared_ptr<HttpEngine_Client::Multi> multi) {
  DropUnsettled guard{multi};
  while (!multi->transfers.empty()) {
    // Waits before the first Drive, so no transfer is settled inside the Execute call that starts
    // the pump. A request begun by a callback during Drive keeps the map filled and the loop
    // going.
    co_await WaitFrame();
    multi->Drive();
  }
}

void SetVerb(CURL* easy, HttpMethod method, const std::optional<std::string>& body) {
  // libcurl does not copy POSTFIELDS, so the body must live as long as the transfer. The empty
  // string matters too: with a null pointer libcurl would ask a read callback for the data.
  const char* data = body ? body->data() : "";
  long size = body ? static_cast<long>(body->size()) : 0L;
  switch (method) {
    case HttpMethod::Post:
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, size);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
      return;
    case HttpMethod::Put:
      // Content-Length: 0 without a body, as servers expect of a PUT.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, size);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
      // Replaces only the verb text; POSTFIELDS has already made this a POST-style request, which
      // is how the body gets sent.
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
      return;
    case HttpMethod::Delete:
      if (body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, size);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
      } else {
        // A DELETE without a body is sent like a GET under another verb.
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      }
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
      return;
    case HttpMethod::Get:
    default:
      if (body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, size);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
        // POSTFIELDS turned the request into a POST, so the verb is put back.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
      } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      }
      return;
  }
}

}  // namespace

HttpEngine_Client::HttpEngine_Client(HttpEngineSettings settings)
    : multi_(std::make_shared<Multi>(std::move(settings))) {}

// Aborts nothing: the pump holds its own reference to Multi and goes on driving the transfers in
// flight.
HttpEngine_Client::~HttpEngine_Client() = default;

Promise<HttpResponse> HttpEngine_Client::Execute(const HttpRequest& request) {
  auto transfer = std::make_unique<Transfer>();
  transfer->label = std::string(HttpMethodName(request.Method)) + " " + request.Url;
  transfer->failFromStatusCode = request.FailFromStatusCode;
  transfer->errorQuoteBytes = multi_->settings.errorQuoteBytes;
  transfer->body = http_detail::BodyText(request);
  // Kept separately because the transfer is moved into the map before the return.
  Promise<HttpResponse> promise = transfer->promise;

  GlobalRoutineHost* host = GlobalRoutineHost::Instance();
  transfer->easy = curl_easy_init();
  if (!host || !transfer->easy || !multi_->handle) {
    log::Error("[HTTP] " + transfer->label + " (" + std::string(HttpRequestStateName(HttpRequestState::Error)) + ")");
    log::Info("[HTTP] " + transfer->label + " - no frame loop or HTTP client to run it on");
    // The caller gets a promise that is already rejected. The transfer was not filed, so its
    // destructor frees the handle on return.
    promise.Reject(HTTPReqStateStatusCode(HttpRequestState::Error, -1));
    return promise;
  }

  CURL* easy = transfer->easy;
  http_detail::ApplyCommonOptions(easy, request.Url, multi_->settings, &transfer->response, transfer->error,
                                  HttpClientProxy::DefaultProxy());
  SetVerb(easy, request.Method, transfer->body);
  for (const auto& [name, value] : request.Headers) {
    if (auto line = http_detail::HeaderLine(name, value, transfer->label)) {
      transfer->headers = curl_slist_append(transfer->headers, line->c_str());
    }
  }
  // With a body its type goes last; without one, libcurl must not add the
  // form type it gives POST and PUT by default.
  transfer->headers =
      curl_slist_append(transfer->headers, transfer->body ? "Content-Type: application/json" : "Content-Type:");
  // Removes the "Expect: 100-continue" header, with which libcurl may otherwise wait for the
  // server before it sends a larger body.
  transfer->headers = curl_slist_append(transfer->headers, "Expect:");
  // libcurl keeps this pointer without copying the list, so the list is freed only with the
  // Transfer.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

  curl_multi_add_handle(multi_->handle, easy);
  multi_->transfers.emplace(easy, std::move(transfer));
  int running = 0;
  // Starts the connection now; whatever finishes is settled by the pump.
  curl_multi_perform(multi_->handle, &running);
  if (!multi_->pump.running()) multi_->pump = host->StartRoutine(Pump(multi_));
  return promise;
}

// Empties the map before settling, as Drive does. A request that a continuation starts meanwhile
// goes into the emptied map and is not aborted. The code passed to Settle gives the state Aborted.
void HttpEngine_Client::AbortAll() {
  std::vector<std::unique_ptr<Transfer>> aborted;
  for (auto& [easy, transfer] : multi_->transfers) {
    curl_multi_remove_handle(multi_->handle, easy);
    aborted.push_back(std::move(transfer));
  }
  multi_->transfers.clear();
  for (auto& transfer : aborted) Settle(*transfer, CURLE_ABORTED_BY_CALLBACK);
}

// Includes transfers that have finished but still wait for the pump's next frame.
size_t HttpEngine_Client::InFlightCount() const { return multi_->transfers.size(); }

}  // namespace kx
