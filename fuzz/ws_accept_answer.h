// The 101 answer a WebSocket server gives to a client's upgrade request.
#pragma once

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <strings.h>

#include <string>

namespace kx::fuzzing {

inline std::string AcceptAnswerFor(const std::string& request) {
  const std::string name = "sec-websocket-key:";
  std::string key;
  size_t at = 0;
  while (at < request.size()) {
    size_t end = request.find("\r\n", at);
    if (end == std::string::npos) end = request.size();
    std::string line = request.substr(at, end - at);
    if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
      key = line.substr(name.size());
      key.erase(0, key.find_first_not_of(' '));
    }
    at = end + 2;
  }
  const std::string source = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(source.data()), source.size(), digest);
  unsigned char accept[64] = {};
  EVP_EncodeBlock(accept, digest, SHA_DIGEST_LENGTH);
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         std::string(reinterpret_cast<char*>(accept)) + "\r\nSec-WebSocket-Protocol: kx\r\n\r\n";
}

}  // namespace kx::fuzzing
