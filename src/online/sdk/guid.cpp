/*
 * Reads, writes and creates 16-byte GUIDs and makes random hexadecimal text. Both random producers
 * draw from one helper, and both writers share one lower-case digit table, whereas parsing takes
 * either case.
 */
#include "online/sdk/guid.h"

#include <openssl/rand.h>

#include <random>
#include <vector>

namespace kx::crvservices {

namespace {

constexpr char kHex[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Fills the whole buffer or falls back; a failed first attempt is overwritten byte by byte.
void FillRandom(uint8_t* out, size_t count) {
  if (count == 0) return;
  if (RAND_bytes(out, static_cast<int>(count)) == 1) return;
  // The secure generator only fails when the system has no entropy source;
  // random_device still draws from the kernel then.
  std::random_device device;
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(device());
}

}  // namespace

std::optional<Guid> Guid::Parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Guid guid;
  size_t byte = 0;
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int high = HexValue(text[i]);
    // Reading i + 1 stays in range: the length is 36 and digit pairs start at 34 at the latest.
    int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    guid.bytes[byte++] = static_cast<uint8_t>(high * 16 + low);
    i += 2;
  }
  return guid;
}

Guid Guid::NewRandom() {
  Guid guid;
  FillRandom(guid.bytes.data(), guid.bytes.size());
  // Sets the version nibble to 4 and, below, the top two bits of byte 8 to binary 10: 0xAB becomes
  // 0x4B, and 0xFF becomes 0xBF.
  guid.bytes[6] = static_cast<uint8_t>((guid.bytes[6] & 0x0F) | 0x40);
  guid.bytes[8] = static_cast<uint8_t>((guid.bytes[8] & 0x3F) | 0x80);
  return guid;
}

std::string Guid::ToString() const {
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A dash before bytes 4, 6, 8 and 10 lands at text positions 8, 13, 18 and 23, where Parse
    // expects it.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

bool Guid::IsNil() const {
  for (uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

bool IsGuidText(std::string_view text) {
  auto guid = Guid::Parse(text);
  return guid && !guid->IsNil();
}

std::string RandomHex(size_t count) {
  std::vector<uint8_t> raw(count);
  FillRandom(raw.data(), raw.size());
  std::string text;
  text.reserve(count * 2);
  for (uint8_t b : raw) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0F]);
  }
  return text;
}

}  // namespace kx::crvservices
