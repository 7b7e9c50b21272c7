/*
 * A small blocking HTTP or HTTPS server is built here on Boost.Asio and Beast, along with the
 * certificate and the pictures it needs. The constructor listens and starts the accepting thread,
 * which hands each connection to a worker; a worker reads requests in a loop and looks up the
 * answers that Serve has stored. Tests and workers meet in the maps and the path list of Impl,
 * under its mutex. The destructor must stop the accepting thread first and the workers after it.
 */
#include "resources/images/server/test_image_server.h"

#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

#include "platform/storage/file_io.h"
#include "platform/ui/render/image_codec.h"
#include "testing/temp_dir.h"

namespace kx::ResourceLoading::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// OpenSSL writes the PEM text into a memory BIO. The data pointer refers to the BIO's own memory,
// so the text is copied before the BIO is freed. The untyped object pointer lets one helper serve
// certificates and keys.
std::string ToPem(int (*write)(BIO*, void*), void* object) {
  BIO* bio = BIO_new(BIO_s_mem());
  write(bio, object);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<size_t>(size));
  BIO_free(bio);
  return out;
}

}  // namespace

TestIdentity TestIdentity::Generate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // Versions count from zero in X.509, so 2 means version 3, the first that may carry extensions
  // such as the alternative name added below.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from one hour ago until one day from now, in seconds.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, as a self-signed certificate needs.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // Clients that check an IP address look for it in the subject alternative name. X509_add_ext
  // stores a copy, so the extension is freed here.
  if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
  }
  // Signing comes last because the signature covers all the fields set above; a later change would
  // make it invalid.
  X509_sign(cert, key, EVP_sha256());
  TestIdentity identity;
  identity.certificatePem = ToPem([](BIO* b, void* o) { return PEM_write_bio_X509(b, static_cast<X509*>(o)); }, cert);
  identity.privateKeyPem = ToPem(
      [](BIO* b, void* o) {
        return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(o), nullptr, nullptr, 0, nullptr, nullptr);
      },
      key);
  X509_free(cert);
  EVP_PKEY_free(key);
  return identity;
}

// One thread accepts; each connection gets a thread of its own, so a client
// that keeps one connection open does not hold up a second one. The sockets
// stay owned here: on stop they are shut down (which wakes their readers)
// and closed only after every thread has been joined.
struct TestImageServer::Impl {
  // The context is never run: all socket calls here block, and it only serves as the owner the
  // sockets and the acceptor are built on.
  asio::io_context io;
  std::unique_ptr<asio::ssl::context> tls;
  tcp::acceptor acceptor{io};
  std::atomic<bool> stopping{false};
  // Guards the answers, counts and paths, which tests and workers use at the same time, and the
  // two lists below while connections are being accepted.
  mutable std::mutex mutex;
  std::map<std::string, std::pair<int, std::string>> answers;
  std::map<std::string, int> counts;
  std::vector<std::string> paths;
  // Held by pointer so that a socket keeps its address when the vector grows; its worker holds a
  // reference to it.
  std::vector<std::unique_ptr<tcp::socket>> sockets;
  std::vector<std::thread> workers;

  // The status and body for a request's path (its query left out).
  std::pair<int, std::string> Answer(std::string_view target) {
    // Without a `?`, find returns npos and substr keeps the whole target. `/covers/a.png?size=2`
    // becomes `/covers/a.png`.
    const std::string path(target.substr(0, target.find('?')));
    std::lock_guard<std::mutex> lock(mutex);
    // Counted before the lookup, so requests that end in 404 show up in the counts and paths too.
    ++counts[path];
    paths.push_back(path);
    auto it = answers.find(path);
    if (it == answers.end()) return {404, {}};
    return it->second;
  }

  template <typename Stream>
  void Exchange(Stream& stream) {
    // The buffer lives as long as the connection, since one read may already take in bytes of the
    // next request.
    beast::flat_buffer buffer;
    for (;;) {
      http::request<http::empty_body> request;
      beast::error_code ec;
      http::read(stream, buffer, request, ec);
      // This is the usual way out: the client has closed the connection, or the destructor has
      // shut the socket down.
      if (ec) return;
      auto [status, body] = Answer(request.target());
      http::response<http::string_body> response{static_cast<http::status>(status), request.version()};
      response.set(http::field::content_type, "application/octet-stream");
      response.keep_alive(request.keep_alive());
      response.body() = std::move(body);
      // Sets the Content-Length from the body, so it has to come after the body is in place.
      response.prepare_payload();
      http::write(stream, response, ec);
      if (ec || !response.keep_alive()) return;
    }
  }

  void Serve(tcp::socket& socket) {
    if (!tls) {
      Exchange(socket);
      return;
    }
    // The stream only borrows the socket, which stays in `sockets` for the destructor to shut
    // down.
    asio::ssl::stream<tcp::socket&> stream(socket, *tls);
    beast::error_code ec;
    stream.handshake(asio::ssl::stream_base::server, ec);
    if (ec) return;
    Exchange(stream);
    stream.shutdown(ec);
  }

  void AcceptLoop() {
    for (;;) {
      auto socket = std::make_unique<tcp::socket>(io);
      beast::error_code ec;
      acceptor.accept(*socket, ec);
      // Tested before the error and before a worker is started, so the destructor's own connection
      // ends the loop and is not served.
      if (stopping.load()) return;
      if (ec) continue;
      tcp::socket* raw = socket.get();
      std::lock_guard<std::mutex> lock(mutex);
      sockets.push_back(std::move(socket));
      workers.emplace_back([this, raw] { Serve(*raw); });
    }
  }
};

TestImageServer::TestImageServer(const TestIdentity* identity) : impl_(std::make_unique<Impl>()), tls_(identity) {
  if (identity) {
    impl_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    impl_->tls->use_certificate_chain(asio::buffer(identity->certificatePem));
    impl_->tls->use_private_key(asio::buffer(identity->privateKeyPem), asio::ssl::context::pem);
  }
  // Port 0 lets the system choose. The real port is read back once the acceptor is bound.
  const tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
  beast::error_code ec;
  impl_->acceptor.open(local.protocol(), ec);
  if (!ec) impl_->acceptor.bind(local, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("test image server: cannot listen: " + ec.message());
  port_ = impl_->acceptor.local_endpoint().port();
  Impl* impl = impl_.get();
  // The acceptor is already listening at this point, so a client may connect as soon as the
  // constructor returns, even if the thread has not run yet. A failure above throws before there
  // is a thread to join.
  thread_ = std::thread([impl] { impl->AcceptLoop(); });
}

TestImageServer::~TestImageServer() {
  // The flag is raised before the wake-up connection is made; the other way round, the loop could
  // take that connection for a client and block in accept again.
  impl_->stopping.store(true);
  {
    // A connection of our own wakes the accepting thread.
    beast::error_code ec;
    tcp::socket wake(impl_->io);
    wake.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)), ec);
  }
  if (thread_.joinable()) thread_.join();
  // No more workers can be added now.
  for (auto& socket : impl_->sockets) ::shutdown(socket->native_handle(), SHUT_RDWR);
  for (auto& worker : impl_->workers) worker.join();
}

// A second call for the same path replaces the answer. The lock allows this while requests are
// running.
void TestImageServer::Serve(const std::string& path, std::string body, int status) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->answers[path] = {status, std::move(body)};
}

std::string TestImageServer::base() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// Uses find and not the index operator, so asking about an unknown path gives 0 and adds no entry.
int TestImageServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->counts.find(path);
  return it == impl_->counts.end() ? 0 : it->second;
}

std::vector<std::string> TestImageServer::Paths() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->paths;
}

// The picture takes a detour through a temporary file because WritePng writes to a path. Every
// byte of each pixel is 200, so equal sizes give equal pixels, and tests compare cached bytes with
// a fresh call.
std::string PngBytes(int width, int height) {
  ui::RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width * height * 4), 200);
  ::kx::testing::TempDir dir;
  const std::string file = (dir.path() / "picture.png").string();
  std::string error;
  if (!ui::WritePng(file, image, error)) throw std::runtime_error("PngBytes: " + error);
  std::string bytes;
  platform::ReadWholeFile(file, bytes);
  return bytes;
}

std::string JpegBytes(int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates the memory itself with malloc and leaves it to
  // the caller, hence the std::free at the end.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that has to be set first.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red rises from left to right and green from top to bottom. With a width of 30, x = 0 gives
      // 0 and x = 29 gives 29 * 255 / 29 = 255. A width or height of 1 divides by 1 and not by
      // zero.
      row[static_cast<size_t>(x) * 3] = static_cast<JSAMPLE>(x * 255 / (width > 1 ? width - 1 : 1));
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<JSAMPLE>(y * 255 / (height > 1 ? height - 1 : 1));
      row[static_cast<size_t>(x) * 3 + 2] = 128;
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  // Only finishing writes out the rest of the data and sets the final `buffer` and `size`, so both
  // are read after it.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

}  // namespace kx::ResourceLoading::testing
