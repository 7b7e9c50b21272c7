// A loopback HTTP or HTTPS server for the image tests: serves fixed answers
// by path, counts requests, and makes its own self-signed certificate.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kx::ResourceLoading::testing {

// A fresh P-256 key and self-signed certificate for 127.0.0.1.
struct TestIdentity {
  std::string certificatePem;
  std::string privateKeyPem;
  static TestIdentity Generate();
};

class TestImageServer {
 public:
  // Plain HTTP without an identity, HTTPS with it. Listens on 127.0.0.1,
  // on a port the system picks.
  explicit TestImageServer(const TestIdentity* identity = nullptr);
  ~TestImageServer();

  void Serve(const std::string& path, std::string body, int status = 200);
  int port() const { return port_; }
  std::string base() const;  // "http(s)://127.0.0.1:<port>"
  int RequestCount(const std::string& path) const;
  std::vector<std::string> Paths() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  bool tls_ = false;
  std::thread thread_;
};

// The bytes of a PNG picture of the given size.
std::string PngBytes(int width, int height);
// The bytes of a baseline JPEG picture of the given size.
std::string JpegBytes(int width, int height);

}  // namespace kx::ResourceLoading::testing
