/*
 * Picks the client for each connection and builds the JSON a phone sends. Both connect functions
 * go through Make, where a pinned certificate selects TLS and a socket of -1 means dial the port.
 * RunPhoneHandshake then takes a connected client through hello, the console's answer, sync and
 * sync end, in that order.
 */
#include "phone_client.h"

#include <gtest/gtest.h>

namespace kx::console_emulator::test {

// In phone_client_plain.cpp and phone_client_tls.cpp.
std::unique_ptr<PhoneClient> OpenPlainClient(uint16_t port, int nativeSocket, const ClientOptions& options);
std::unique_ptr<PhoneClient> OpenTlsClient(uint16_t port, int nativeSocket, const ClientOptions& options);

namespace {

std::unique_ptr<PhoneClient> Make(uint16_t port, int nativeSocket, const ClientOptions& options) {
  if (!options.pinnedCertificatePem.empty()) return OpenTlsClient(port, nativeSocket, options);
  return OpenPlainClient(port, nativeSocket, options);
}

}  // namespace

std::unique_ptr<PhoneClient> ConnectPhone(uint16_t port, const ClientOptions& options) {
  return Make(port, -1, options);
}

std::unique_ptr<PhoneClient> ConnectPhoneOverSocket(int nativeSocket, const ClientOptions& options) {
  return Make(0, nativeSocket, options);
}

std::string HelloText() {
  return PhoneMessage("KX_PhoneDataCmdHandshakeHello",
                      R"("clientVersion":"0.1","accelAcquisitionFreqHz":0,"accelAcquisitionLatency":40,"accelMaxRange":4)");
}

// The members are pasted in as raw JSON without escaping: KX_PhoneDataCmdSync with "phoneID":1
// gives {"root":{"__class":"KX_PhoneDataCmdSync","phoneID":1}}.
std::string PhoneMessage(const std::string& className, const std::string& membersJson) {
  return R"({"root":{"__class":")" + className + "\"" + (membersJson.empty() ? "" : "," + membersJson) + "}}";
}

std::optional<std::string> RunPhoneHandshake(PhoneClient& phone, int expectedPhoneId) {
  EXPECT_TRUE(phone.SendText(HelloText()));
  std::optional<std::string> answer = phone.NextMessage();
  EXPECT_TRUE(answer) << "no handshake answer";
  // The expectation above does not stop the function, so this return protects the dereference
  // below.
  if (!answer) return std::nullopt;
  std::string id = std::to_string(expectedPhoneId);
  // The comma after the number keeps an expected 1 from matching 12.
  EXPECT_NE(answer->find("\"phoneID\":" + id + ","), std::string::npos) << *answer;
  EXPECT_TRUE(phone.SendText(PhoneMessage("KX_PhoneDataCmdSync", "\"phoneID\":" + id)));
  std::optional<std::string> syncEnd = phone.NextMessage();
  EXPECT_EQ(syncEnd.value_or("nothing"), R"({"__class":"KX_PhoneDataCmdSyncEnd"})");
  if (!syncEnd) return std::nullopt;
  EXPECT_TRUE(phone.SendText(PhoneMessage("KX_PhoneDataCmdSyncEnd", "\"phoneID\":" + id)));
  return answer;
}

}  // namespace kx::console_emulator::test
