// The exact text of the messages the phone writes itself.
#include <gtest/gtest.h>

#include "network/protocol/phone_messages.h"

namespace kx {
namespace {

using LightJSON::JSON;

// Compares the phone's handshake and scoring messages as whole strings, which fixes the member
// names, their order and the way numbers are written.
TEST(PhoneMessagesTest, HandshakeMessagesAreWrittenExactly) {
  EXPECT_EQ(JSON::Stringify(PhoneMessages::Sync(2)), R"({"root":{"__class":"KX_PhoneDataCmdSync","phoneID":2}})");
  EXPECT_EQ(JSON::Stringify(PhoneMessages::SyncEnd(6)),
            R"({"root":{"__class":"KX_PhoneDataCmdSyncEnd","phoneID":6}})");
  EXPECT_EQ(JSON::Stringify(PhoneMessages::HandshakeHello(0, 40, 4.0)),
            R"({"root":{"__class":"KX_PhoneDataCmdHandshakeHello","clientVersion":"0.1",)"
            R"("accelAcquisitionFreqHz":0,"accelAcquisitionLatency":40,"accelMaxRange":4}})");
  // Whole numbers are written without a fraction, so the 4.0 above became 4, while this range
  // keeps its fifteen significant digits.
  EXPECT_EQ(JSON::Stringify(PhoneMessages::HandshakeHello(100, 40, 78.4532012939453)),
            R"({"root":{"__class":"KX_PhoneDataCmdHandshakeHello","clientVersion":"0.1",)"
            R"("accelAcquisitionFreqHz":100,"accelAcquisitionLatency":40,"accelMaxRange":78.4532012939453}})");
}

TEST(PhoneMessagesTest, AScoringBatchCarriesItsFirstSampleNumberAndTheSamplesInOrder) {
  LightJSON::JSONList samples;
  samples.push_back(JSON::Array({JSON::Number(0.5f), JSON::Number(-1.0f), JSON::Number(0.0f)}));
  samples.push_back(JSON::Array({JSON::Number(0.1f), JSON::Number(2.0f), JSON::Number(-0.25f)}));
  // The first argument goes out as timeStamp. 0.1f has no exact binary form: widened to double it
  // is about 0.10000000149011612, and fifteen significant digits give the text below. 0.5 and
  // -0.25 are exact and stay short.
  EXPECT_EQ(JSON::Stringify(PhoneMessages::ScoringData(20, samples)),
            R"({"root":{"__class":"KX_PhoneScoringData","timeStamp":20,)"
            R"("accelData":[[0.5,-1,0],[0.100000001490116,2,-0.25]]}})");
}

}  // namespace
}  // namespace kx
