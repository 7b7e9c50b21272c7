// The messages the phone writes itself. Every one is {"root": {...}} with
// "__class" first and the members after it in the game's order; the
// connection writes them in the compact form, where whole numbers carry no
// decimal point.
#pragma once

#include <cstdint>
#include <string>

#include "json/json.h"

namespace kx::PhoneMessages {

struct RootMessage {
  LightJSON::JSONPtr message;  // the whole envelope, to send
  LightJSON::JSONPtr root;     // its "root" object, to fill
};

// {"root":{"__class":className}}, members to be appended to `root`.
RootMessage NewRootMessage(std::string className);

inline constexpr char kClientVersion[] = "0.1";

LightJSON::JSONPtr HandshakeHello(double accelAcquisitionFreqHz, int32_t accelAcquisitionLatency,
                                  double accelMaxRange);
LightJSON::JSONPtr Sync(int32_t phoneID);
LightJSON::JSONPtr SyncEnd(int32_t phoneID);
// `accelData`: arrays of three numbers, oldest first.
LightJSON::JSONPtr ScoringData(int32_t timeStamp, LightJSON::JSONList accelData);

}  // namespace kx::PhoneMessages
