// Motion streaming: while the game asks for it, every accelerometer reading
// is queued and sent to the console in numbered batches of at most ten,
// about every 50 ms. The stream stops on the game's request and whenever the
// console link ends. Frame thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "json/json.h"
#include "platform/engine/component.h"

namespace kx {

class AccelerometerHandler : public Component {
 public:
  static inline AccelerometerHandler* Instance = nullptr;

  AccelerometerHandler();
  ~AccelerometerHandler() override;

  // The accelerometer's maximum range, asked anew at each call; 0 when the
  // device cannot tell.
  static float accelMaxRange();

  // Streaming on, numbering from 0 again (readings still queued stay).
  void StartAccelerometer();
  void StopAccelerometer();
  void ConsoleDisconnected(const std::string& errorMessage, bool hadConnection);

  bool isStreaming() const { return _shouldStartAccelerometer; }
  int32_t numberOfAccelsSent() const { return _numberOfAccelsSent; }
  size_t queuedSamples() const { return _accelsDataList.size(); }

  // Streaming reads the sensor every frame; otherwise nothing is due.
  double IdleSeconds() const override;

  static constexpr size_t kMaxSamplesPerBatch = 10;

 protected:
  // The console session must exist by then: its three events are followed
  // until this component is destroyed.
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  // The sensor is off while the app is in the background.
  void OnApplicationPause(bool paused) override;

 private:
  void SendBatches();

  std::deque<LightJSON::JSONPtr> _accelsDataList;
  // Milliseconds since the last send.
  double _tmpDelta = 0;
  static constexpr double _sendingFrequency = 50.0;
  bool _shouldStartAccelerometer = false;
  int32_t _numberOfAccelsSent = 0;
};

}  // namespace kx
