/*
 * Builds the handshake and scoring messages the phone sends. Each builder takes a fresh envelope
 * from NewRootMessage, appends its members to the root and returns the outer object.
 */
#include "network/protocol/phone_messages.h"

#include "network/protocol/message_classes.h"

namespace kx::PhoneMessages {

using LightJSON::JSON;
using LightJSON::JSONPtr;

RootMessage NewRootMessage(std::string className) {
  JSONPtr root = JSON::Object();
  // Set before the caller adds anything, so the class stays the first member.
  root->SetField("__class", std::move(className));
  JSONPtr message = JSON::Object();
  message->SetField("root", root);
  // Both pointers lead into one tree: what is later set on root appears in message, so callers
  // fill the first and send the second.
  return {message, root};
}

JSONPtr HandshakeHello(double accelAcquisitionFreqHz, int32_t accelAcquisitionLatency, double accelMaxRange) {
  RootMessage m = NewRootMessage(MessageClass::HandshakeHello);
  m.root->SetField("clientVersion", kClientVersion);
  m.root->SetField("accelAcquisitionFreqHz", accelAcquisitionFreqHz);
  m.root->SetField("accelAcquisitionLatency", static_cast<int>(accelAcquisitionLatency));
  m.root->SetField("accelMaxRange", accelMaxRange);
  return m.message;
}

JSONPtr Sync(int32_t phoneID) {
  RootMessage m = NewRootMessage(MessageClass::Sync);
  m.root->SetField("phoneID", static_cast<int>(phoneID));
  return m.message;
}

JSONPtr SyncEnd(int32_t phoneID) {
  RootMessage m = NewRootMessage(MessageClass::SyncEnd);
  m.root->SetField("phoneID", static_cast<int>(phoneID));
  return m.message;
}

JSONPtr ScoringData(int32_t timeStamp, LightJSON::JSONList accelData) {
  RootMessage m = NewRootMessage(MessageClass::ScoringData);
  m.root->SetField("timeStamp", static_cast<int>(timeStamp));
  // The list is moved into the message, so a long batch of samples is not copied.
  m.root->SetField("accelData", JSON::Array(std::move(accelData)));
  return m.message;
}

}  // namespace kx::PhoneMessages
