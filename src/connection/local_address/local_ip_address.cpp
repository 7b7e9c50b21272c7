/*
 * Picks, out of the phone's interface list, the private IPv4 address to give to a console. The
 * interface addresses are first filtered into a list of texts, the list is then narrowed octet by
 * octet against the console's address, and when that finds no match the numerically lowest address
 * is taken. The parsing helpers return no value for unreadable text instead of throwing, so each
 * caller decides what a bad octet means.
 */
#include "connection/local_address/local_ip_address.h"

#include <charconv>
#include <cstdint>
#include <unordered_set>

#include "platform/log/log.h"

namespace kx {
namespace {

// The parts are views into the caller's text, which must outlive them. The loop runs one step past
// the last character so that the final part is stored too: "10.0." gives "10", "0" and an empty
// part, which dropEmpty leaves out.
std::vector<std::string_view> Split(std::string_view text, bool dropEmpty) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      std::string_view part = text.substr(start, i - start);
      if (!part.empty() || !dropEmpty) parts.push_back(part);
      start = i + 1;
    }
  }
  return parts;
}

// Digits only, surrounding blanks allowed.
std::optional<uint32_t> ParseUnsigned(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  uint32_t value = 0;
  // Reading stops at the first character that is not a digit, so "12a" ends early and is refused
  // by the end check. A minus sign or a value beyond 32 bits is reported as an error.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The address as a number, first octet most significant; none unless it is
// exactly four octets.
std::optional<uint32_t> AddressNumber(std::string_view text) {
  std::vector<std::string_view> parts = Split(text, false);
  if (parts.size() != 4) return std::nullopt;
  uint32_t number = 0;
  for (std::string_view part : parts) {
    std::optional<uint32_t> octet = ParseUnsigned(part);
    if (!octet || *octet > 255) return std::nullopt;
    number = (number << 8) | *octet;
  }
  return number;
}

// Gives no value both for a position past the end and for an unreadable part. The result is not
// limited to 255.
std::optional<uint32_t> OctetAt(std::string_view address, size_t position) {
  std::vector<std::string_view> parts = Split(address, false);
  if (position >= parts.size()) return std::nullopt;
  return ParseUnsigned(parts[position]);
}

}  // namespace

std::vector<std::string> LocalIpAddress::GetAllLocalIpAddressesFromNetworkInterface() {
  std::vector<std::string> addresses;
  for (const NetworkInterfaceInfo& networkInterface : interfaces_.GetAllNetworkInterfaces())
    for (const UnicastAddress& address : networkInterface.unicastAddresses)
      if (IsValidIpAddress(address)) addresses.push_back(address.text);
  return addresses;
}

bool LocalIpAddress::IsValidIpAddress(const UnicastAddress& ip) {
  if (ip.family != AddressFamily::IPv4) return false;
  if (OctetAt(ip.text, 0) == 127u) return false;
  return IsPrivateIpAddress(ip.text);
}

bool LocalIpAddress::IsPrivateIpAddress(std::string_view ip) {
  std::vector<std::string_view> parts = Split(ip, true);
  if (parts.empty()) return false;
  // Unreadable octets match no range.
  const uint32_t kNone = UINT32_MAX;
  uint32_t first = ParseUnsigned(parts[0]).value_or(kNone);
  uint32_t second = parts.size() > 1 ? ParseUnsigned(parts[1]).value_or(kNone) : kNone;
  if (first == 10) return true;
  if (first == 172) return second >= 16 && second <= 31;
  if (first == 192) return second == 168;
  return false;
}

std::optional<std::string> LocalIpAddress::GetLocalIpAddress(
    const std::optional<std::string>& optionalConsoleIpAddress) {
  std::vector<std::string> addresses = GetAllLocalIpAddressesFromNetworkInterface();
  if (addresses.empty()) {
    log::Error(kNoAddressError);
    return std::nullopt;
  }
  if (auto best = GetLocalIPFromBestSubNetwork(addresses, optionalConsoleIpAddress)) return best;
  return GetLowestLocalIPAddress(addresses);
}

std::optional<std::string> LocalIpAddress::GetLocalIPFromBestSubNetwork(
    const std::vector<std::string>& addressList, const std::optional<std::string>& optionalConsoleIpAddress) {
  if (!optionalConsoleIpAddress || optionalConsoleIpAddress->empty()) return std::nullopt;
  std::vector<std::string_view> consoleParts = Split(*optionalConsoleIpAddress, false);
  if (consoleParts.size() < 3) return std::nullopt;

  std::vector<std::string> candidates = addressList;
  for (size_t i = 0; i < 3; ++i) {
    uint32_t consoleOctet = ParseUnsigned(consoleParts[i]).value_or(0);
    std::vector<std::string> kept;
    for (const std::string& candidate : candidates)
      if (OctetAt(candidate, i) == consoleOctet) kept.push_back(candidate);
    // A sole survivor wins at once, even if its later octets differ from the console's.
    if (kept.size() == 1) return kept.front();
    if (kept.empty()) {
      // Past the first octet, the best match is on the octets already compared.
      if (i == 0 || candidates.empty()) return std::nullopt;
      return candidates.front();
    }
    candidates = std::move(kept);
  }
  // Reached only when two or more addresses share all three octets; enumeration order decides
  // between them.
  return candidates.front();
}

std::optional<std::string> LocalIpAddress::GetLowestLocalIPAddress(const std::vector<std::string>& addressList) {
  std::optional<uint32_t> lowest;
  std::optional<std::string> lowestText;
  std::unordered_set<uint32_t> seen;
  for (const std::string& text : addressList) {
    std::optional<uint32_t> number = AddressNumber(text);
    // Repeats keep the first text seen for the number; unreadable texts cannot be sent.
    if (!number || !seen.insert(*number).second) continue;
    if (!lowest || *number < *lowest) {
      lowest = number;
      lowestText = text;
    }
  }
  if (!lowestText) log::Error(kNoAddressError);
  return lowestText;
}

}  // namespace kx
