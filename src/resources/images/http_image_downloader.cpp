/*
 * Fetches one picture over HTTP and decodes it, all on a thread of its own. The constructor
 * decides whether the console's certificate handler applies and then starts Run, which sets up
 * curl, gathers the body through OnData, lets OnProgress watch for a stop, and ends with either
 * texture_ or error_ set. Finish publishes these fields by setting done_, so another thread may
 * read them once IsDone() is true. Dispose cuts a running transfer short, and the destructor calls
 * it before the members go.
 */
#include "resources/images/http_image_downloader.h"

#include <curl/curl.h>

#include <string_view>
#include <utility>
#include <vector>

#include "online/http/curl_support.h"
#include "platform/engine/frame_wake.h"
#include "platform/log/log.h"
#include "platform/ui/render/image_codec.h"

namespace kx::ResourceLoading {
namespace {

// The console's host: the second non-empty piece of its pairing URL split
// at "/" and ":".
std::optional<std::string> ConsoleHost(const ConsoleServer& server) {
  if (!server.PairingUrl) return std::nullopt;
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : *server.PairingUrl) {
    if (c == '/' || c == ':') {
      // Separators in a row, such as the three after the scheme, add no empty pieces: "https", the
      // host and "8443" become pieces 0, 1 and 2, so the host is pieces[1].
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  if (pieces.size() < 2) return std::nullopt;
  return pieces[1];
}

// Curl calls this after applying its own TLS options and before the handshake, so the check
// installed here has the last word.
CURLcode InstallConsoleCheck(CURL*, void* context, void* handler) {
  static_cast<const ConsoleCertificateHandler*>(handler)->InstallOn(static_cast<SSL_CTX*>(context));
  return CURLE_OK;
}

}  // namespace

HttpImageDownloader::HttpImageDownloader(std::string url, std::shared_ptr<const ConsoleServer> resourceServer,
                                         ImageLoadingSettings settings)
    : url_(std::move(url)), settings_(std::move(settings)) {
  if (resourceServer) {
    if (auto host = ConsoleHost(*resourceServer); host && url_.find(*host) != std::string::npos) {
      log::Info("Console Certificate handled ! ");
      // A console that sent no certificate still gets a handler, one that accepts nothing: an
      // https download then fails instead of falling back to the usual checks.
      handler_ = std::make_unique<ConsoleCertificateHandler>(resourceServer->TlsCertificate.value_or(""),
                                                             settings_.certificateImportPassword);
    }
  }
  // Started last, because Run reads url_, settings_ and handler_ without a lock.
  thread_ = std::thread([this] { Run(); });
}

HttpImageDownloader::~HttpImageDownloader() { Dispose(); }

void HttpImageDownloader::Dispose() {
  // OnProgress sees the flag and makes curl give up with an error, so Run still reaches Finish. A
  // decode already under way is waited for, not cut short.
  abort_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

size_t HttpImageDownloader::OnData(char* data, size_t size, size_t count, void* self) {
  auto* me = static_cast<HttpImageDownloader*>(self);
  const size_t bytes = size * count;
  // With the default limit, a body of exactly 16,777,216 bytes passes and one byte more fails. The
  // block that would cross the limit is not stored.
  if (static_cast<int64_t>(me->bytes_.size() + bytes) > me->settings_.maxDownloadBytes) {
    me->tooLarge_ = true;
    return 0;  // stops the transfer
  }
  me->bytes_.append(data, bytes);
  return bytes;
}

int HttpImageDownloader::OnProgress(void* self, long long, long long, long long, long long) {
  return static_cast<HttpImageDownloader*>(self)->abort_.load(std::memory_order_relaxed) ? 1 : 0;
}

void HttpImageDownloader::Run() {
  http_detail::EnsureCurlGlobalInit();
  CURL* easy = curl_easy_init();
  if (!easy) {
    error_ = "Cannot start the download";
    Finish();
    return;
  }
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
  // Curl must not use signals for its timeouts here, since they act on the whole process and this
  // is not its only thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeoutMs));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.transferTimeoutMs));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpImageDownloader::OnData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpImageDownloader::OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  // Curl calls OnProgress only when this is 0; without it Dispose would wait for the transfer to
  // end by itself.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  // Refuses an answer by its declared length; OnData also covers one that declares none.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxDownloadBytes));
  if (handler_) {
    // The console signs its own certificate for an address: only its key
    // counts, so the usual chain and name checks give way to the handler.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &InstallConsoleCheck);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, handler_.get());
  }

  const CURLcode code = curl_easy_perform(easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(easy);

  // The size check comes first: when OnData returns 0, curl reports a write error, which would
  // hide the real reason. The status needs its own check, as curl counts a 404 answer as a
  // success.
  if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
    error_ = "The image is larger than " + std::to_string(settings_.maxDownloadBytes) + " bytes";
  } else if (code != CURLE_OK) {
    error_ = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code));
  } else if (status >= 400) {
    error_ = "HTTP error " + std::to_string(status);
  } else {
    ui::RgbaImage image;
    std::string decodeError;
    if (ui::DecodeImage(std::vector<uint8_t>(bytes_.begin(), bytes_.end()), image, decodeError)) {
      texture_ = ui::Texture::FromRgba(image.width, image.height, std::move(image.pixels), url_);
    } else {
      error_ = "Cannot decode the image: " + decodeError;
    }
  }
  Finish();
}

void HttpImageDownloader::Finish() {
  // The release store pairs with the acquire in IsDone(), making the results visible with the
  // flag. It must precede the wake, or the woken frame could still find the download unfinished.
  done_.store(true, std::memory_order_release);
  // The picture shows at once even when the frame loop sleeps.
  WakeFrameThread();
}

}  // namespace kx::ResourceLoading
