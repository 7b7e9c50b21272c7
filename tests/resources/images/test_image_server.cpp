/*
 * The image test server is built here on cpp-httplib, and the define has to stand before its
 * header, since SSLServer exists only with it. One catch-all GET handler answers from a table that
 * Serve fills, and records each request under a mutex shared with the test's queries. The
 * constructor binds the port and then starts the listening thread; the destructor stops the server
 * and joins that thread. The same code also makes the self-signed identity and the PNG and JPEG
 * bytes.
 */
#define CPPHTTPLIB_OPENSSL_SUPPORT
#include "resources/images/test_image_server.h"

#include <httplib.h>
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

// Returns a copy of the text, because the pointer from BIO_get_mem_data is no longer valid once
// the BIO is freed.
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
  // The value 2 stands for X.509 version 3, which the extension below requires.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // The start lies 3600 seconds back, so a certificate is already valid at the moment it is made;
  // the end is 86400 seconds ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is passed as both issuer and subject, since it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
  }
  // Everything the certificate contains must be set by now, because the signature is computed over
  // it.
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

// The handler runs on the server's threads while tests call Serve, RequestCount and Paths, so the
// table, the counts and the path list are touched only under the mutex.
struct TestImageServer::Impl {
  std::unique_ptr<httplib::Server> server;
  mutable std::mutex mutex;
  std::map<std::string, std::pair<int, std::string>> answers;
  std::map<std::string, int> counts;
  std::vector<std::string> paths;
};

TestImageServer::TestImageServer(const TestIdentity* identity) : impl_(std::make_unique<Impl>()), tls_(identity) {
  if (identity) {
    // These BIOs read straight from the identity's strings without copying. The identity is needed
    // only while the constructor runs.
    BIO* certBio = BIO_new_mem_buf(identity->certificatePem.data(), static_cast<int>(identity->certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(identity->privateKeyPem.data(), static_cast<int>(identity->privateKeyPem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO_free(keyBio);
    impl_->server = std::make_unique<httplib::SSLServer>(cert, key);
    // The server's TLS context holds references of its own to certificate and key, so the local
    // ones are given back here.
    X509_free(cert);
    EVP_PKEY_free(key);
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  Impl* impl = impl_.get();
  // The pattern matches every path, which keeps the decision about 404 in the table lookup.
  // httplib splits off the query, so request.path is the bare path that Serve uses as its key.
  impl_->server->Get(".*", [impl](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> lock(impl->mutex);
    // Recorded before the lookup, so a path with no answer is counted as well.
    ++impl->counts[request.path];
    impl->paths.push_back(request.path);
    auto it = impl->answers.find(request.path);
    if (it == impl->answers.end()) {
      response.status = 404;
      return;
    }
    response.status = it->second.first;
    response.set_content(it->second.second, "application/octet-stream");
  });
  // Binding is separate from listening so that the port is known, and a failure can be thrown,
  // before the thread exists.
  port_ = impl_->server->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test image server: cannot listen");
  thread_ = std::thread([impl] { impl->server->listen_after_bind(); });
}

// stop makes listen_after_bind return, which lets the join finish. The join must come before impl_
// is destroyed, because the thread and the handler use it through a raw pointer.
TestImageServer::~TestImageServer() {
  impl_->server->stop();
  if (thread_.joinable()) thread_.join();
}

// Answers can be added or replaced while the server is running; the next request for the path sees
// the new one.
void TestImageServer::Serve(const std::string& path, std::string body, int status) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->answers[path] = {status, std::move(body)};
}

std::string TestImageServer::base() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

int TestImageServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->counts.find(path);
  return it == impl_->counts.end() ? 0 : it->second;
}

// Returns a copy made under the lock, in the order the requests were recorded, so the caller can
// read it while more requests arrive.
std::vector<std::string> TestImageServer::Paths() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->paths;
}

std::string PngBytes(int width, int height) {
  ui::RgbaImage image;
  image.width = width;
  image.height = height;
  // Four bytes for each pixel: a picture of 8 by 8 takes 256 bytes, all set to 200.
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
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output and updates `buffer` and `size` when compression finishes, so
  // they are read after jpeg_finish_compress and the memory is released with std::free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Called after the input colour space is set, as the defaults are derived from it, and before
  // the quality, which it would otherwise overwrite.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The ramp spans the full range: in a row 12 pixels wide, x = 11 gives 11 * 255 / 11 = 255.
      // The divisor falls back to 1 for a single column or row, which would otherwise divide by
      // zero.
      row[static_cast<size_t>(x) * 3] = static_cast<JSAMPLE>(x * 255 / (width > 1 ? width - 1 : 1));
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<JSAMPLE>(y * 255 / (height > 1 ? height - 1 : 1));
      row[static_cast<size_t>(x) * 3 + 2] = 128;
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

}  // namespace kx::ResourceLoading::testing
