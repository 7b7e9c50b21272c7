/*
 * Runs a request as a blocking curl_easy_perform on a thread started for it and brings the result
 * back in a shared Job. Execute fills the Job on the frame thread, RunTransfer adds the outcome on
 * the worker and raises done, and Await then settles the promise on the frame thread. The done
 * flag hands the Job over: until it is set the worker uses the curl handle and response,
 * afterwards the routine does. Workers keeps the threads so that they get joined, by a later
 * Execute or when the engine is destroyed.
 */
#include "online/http/http_engine_platform.h"

#include <curl/curl.h>

#include <mutex>
#include <thread>
#include <vector>

#include "app/core/global_routine_host.h"
#include "online/http/curl_support.h"
#include "online/http/http_text.h"
#include "platform/engine/frame_wake.h"
#include "platform/log/log.h"

namespace kx {

// One request, shared by its worker thread and its routine.
struct HttpEngine_Platform::Job {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  // Held here because CURLOPT_POSTFIELDS does not copy: libcurl reads these bytes during the
  // transfer.
  std::optional<std::string> body;
  http_detail::ResponseCollector response;
  char error[CURL_ERROR_SIZE] = {};
  std::string url;

  // Written by the worker before `done`, read by the routine after it.
  CURLcode code = CURLE_OK;
  long status = 0;
  std::atomic<bool> done{false};

  Job() = default;
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  // Runs when the last holder lets go, so the handle and its header list outlive the transfer that
  // uses them. Both may still be null if Execute gave up early.
  ~Job() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

struct HttpEngine_Platform::Workers {
  std::mutex mutex;
  std::vector<std::pair<std::shared_ptr<Job>, std::thread>> running;

  // Joins the threads whose transfer is over (they are about to end).
  void Reap() {
    // Finished threads are moved out under the lock and joined after it; destroying a std::thread
    // that is still joinable would terminate the program.
    std::vector<std::thread> ended;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (auto it = running.begin(); it != running.end();) {
        if (it->first->done.load()) {
          ended.push_back(std::move(it->second));
          it = running.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (std::thread& thread : ended) thread.join();
  }

  void StopAll() {
    std::vector<std::pair<std::shared_ptr<Job>, std::thread>> all;
    {
      std::lock_guard<std::mutex> lock(mutex);
      all.swap(running);
    }
    // Every transfer is told to stop before the first join, so the waits overlap instead of adding
    // up.
    for (auto& [job, thread] : all) job->response.abort.store(true);
    for (auto& [job, thread] : all) thread.join();
  }
};

namespace {

void RunTransfer(std::shared_ptr<HttpEngine_Platform::Job> job) {
  job->code = curl_easy_perform(job->easy);
  curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &job->status);
  // Must come last: code and status are plain fields, and this store is what makes them visible to
  // the routine.
  job->done.store(true);
  // The answer is handled at once even when the frame loop sleeps.
  WakeFrameThread();
}

Routine Await(std::shared_ptr<HttpEngine_Platform::Job> job, Promise<HttpResponse> promise) {
  // A named awaiter: g++ 12 destroys a temporary one with captures twice.
  WaitUntilWoken arrived([job] { return job->done.load(); });
  co_await arrived;
  if (job->code != CURLE_OK) {
    std::string state(HttpRequestStateName(
        http_detail::RequestStateFromCurl(job->code, http_detail::TransferConnected(job->easy))));
    log::Error("[HTTP] " + job->url + " failed (" + state + "): " +
               (job->response.tooLong || job->code == CURLE_FILESIZE_EXCEEDED
                    ? http_detail::TooLongText(job->response.maxBytes)
                    : std::string(job->error)));
    promise.Reject();
    co_return;
  }
  HttpResponse response;
  response.StatusCode = static_cast<int32_t>(job->status);
  response.Headers = std::move(job->response.headers);
  response.Body = http_detail::ParseBody(job->response.text);
  // Answers alone wait here; the failure path above rejects without this delay.
  co_await WaitSeconds(HttpEngine_Platform::kSettleDelaySeconds);
  promise.Resolve(std::move(response));
}

}  // namespace

HttpEngine_Platform::HttpEngine_Platform(HttpEngineSettings settings)
    : settings_(std::move(settings)), workers_(std::make_shared<Workers>()) {
  http_detail::EnsureCurlGlobalInit();
}

HttpEngine_Platform::~HttpEngine_Platform() { workers_->StopAll(); }

Promise<HttpResponse> HttpEngine_Platform::Execute(const HttpRequest& request) {
  workers_->Reap();
  Promise<HttpResponse> promise;
  auto job = std::make_shared<Job>();
  job->url = request.Url;
  job->body = http_detail::BodyText(request);
  log::Info("[HTTP] Starting " + request.Url);

  GlobalRoutineHost* host = GlobalRoutineHost::Instance();
  job->easy = curl_easy_init();
  if (!host || !job->easy) {
    log::Error("[HTTP] " + request.Url + " failed: no frame loop or HTTP client to run it on");
    promise.Reject();
    return promise;
  }

  CURL* easy = job->easy;
  // The platform facility keeps no proxy of its own.
  http_detail::ApplyCommonOptions(easy, request.Url, settings_, &job->response, job->error, "");
  for (const auto& [name, value] : request.Headers) {
    log::Info("[HTTP] " + name + ": " + HeaderValueForLog(name, value));
    if (auto line = http_detail::HeaderLine(name, value, request.Url)) {
      job->headers = curl_slist_append(job->headers, line->c_str());
    }
  }
  if (job->body) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The explicit length keeps libcurl from measuring the body with strlen.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(job->body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job->body->data());
    job->headers = curl_slist_append(job->headers, "Content-Type: application/json");
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  job->headers = curl_slist_append(job->headers, "Connection: close");
  // A name with nothing after the colon removes a header libcurl may add itself, here "Expect:
  // 100-continue" on larger posts.
  job->headers = curl_slist_append(job->headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job->headers);
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);

  {
    std::lock_guard<std::mutex> lock(workers_->mutex);
    // The handle must be fully set up by now, as the worker may start using it at once.
    workers_->running.emplace_back(job, std::thread(RunTransfer, job));
  }
  host->StartRoutine(Await(job, promise));
  return promise;
}

}  // namespace kx
