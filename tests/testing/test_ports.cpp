#include "test_ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

namespace kx::testing {
namespace {

// Below Linux's default ephemeral range (32768 and up), above the ports
// that services and the product use.
constexpr int kFirstPort = 20000;
constexpr int kBlockSize = 16;
constexpr int kBlocks = (32768 - kFirstPort) / kBlockSize;

bool IsFree(int socketType, uint16_t port) {
  const int fd = socket(AF_INET, socketType, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

}  // namespace

uint16_t ReserveLoopbackPort(int socketType) {
  static std::atomic<int> next{0};
  const int block = static_cast<int>(getpid()) % kBlocks;
  // Own block first; if a neighbour's ports are all taken, walk on.
  for (int attempt = 0; attempt < kBlockSize * kBlocks; ++attempt) {
    const int index = next.fetch_add(1);
    const int port = kFirstPort + (block * kBlockSize + index) % (kBlockSize * kBlocks);
    if (IsFree(socketType, static_cast<uint16_t>(port))) return static_cast<uint16_t>(port);
  }
  throw std::runtime_error("no free loopback port for the test");
}

}  // namespace kx::testing
