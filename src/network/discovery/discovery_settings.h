// Where and how often the UDP agent asks for consoles. The defaults are the
// product's; the desktop host and the tests change them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kx {

struct DiscoverySettings {
  // The phone's port, for the query and the answers.
  std::string localAddress = "0.0.0.0";
  uint16_t localPort = 7000;
  // Where the consoles listen.
  std::string destinationAddress = "255.255.255.255";
  uint16_t destinationPort = 6000;
  std::chrono::milliseconds queryPeriod{500};
  std::chrono::milliseconds roundLength{5000};

  // Answers are small JSON objects; anything longer is dropped unread.
  size_t maxDatagramBytes = 8192;
  // Datagrams waiting for the frame thread; more are dropped (and counted)
  // until the next frame takes them.
  size_t maxPendingDatagrams = 64;
  // Of those, what one sender may hold, so that a chatty host cannot crowd
  // out the others.
  size_t maxPendingPerSender = 8;
  // Consoles one round may report; a network that answers with endless
  // distinct descriptors cannot grow the lists further.
  size_t maxConsolesPerRound = 256;

  // The desktop host asks the machine itself (the loopback broadcast),
  // or the local network when told to.
  static DiscoverySettings ForDesktop(bool lan) {
    DiscoverySettings settings;
    settings.destinationAddress = lan ? "255.255.255.255" : "127.255.255.255";
    return settings;
  }
};

}  // namespace kx
