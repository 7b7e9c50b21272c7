/*
 * Streams accelerometer readings to the console while it is asked for. Start subscribes to the
 * session's events, which do no more than switch a flag and reset the numbering. Update does the
 * work on each frame: it queues the new readings and, once enough time has gathered, has
 * SendBatches empty the queue.
 */
#include "network/motion/accelerometer_handler.h"

#include <algorithm>
#include <limits>

#include "network/protocol/phone_messages.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/time.h"
#include "platform/log/log.h"
#include "platform/sensors/accelerometer.h"

namespace kx {

using LightJSON::JSON;
using LightJSON::JSONList;
using LightJSON::JSONPtr;

AccelerometerHandler::AccelerometerHandler() { Instance = this; }

AccelerometerHandler::~AccelerometerHandler() {
  // Cleared only if it still points here, so that destroying an older handler does not unregister
  // a newer one.
  if (Instance == this) Instance = nullptr;
}

void AccelerometerHandler::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

float AccelerometerHandler::accelMaxRange() { return platform::GetAccelerometer()->MaximumRange(); }

void AccelerometerHandler::OnApplicationPause(bool paused) { platform::GetAccelerometer()->OnApplicationPause(paused); }

void AccelerometerHandler::StartAccelerometer() {
  _shouldStartAccelerometer = true;
  _numberOfAccelsSent = 0;
}

// Readings still queued are kept. They go out first after the next start, under the new numbering.
void AccelerometerHandler::StopAccelerometer() { _shouldStartAccelerometer = false; }

void AccelerometerHandler::ConsoleDisconnected(const std::string&, bool) { _shouldStartAccelerometer = false; }

double AccelerometerHandler::IdleSeconds() const {
  // Zero asks for every frame, and infinity says that no update is due until streaming starts.
  return _shouldStartAccelerometer ? 0.0 : std::numeric_limits<double>::infinity();
}

void AccelerometerHandler::Start() {
  ConsoleNetworkManager* session = ConsoleNetworkManager::Instance;
  if (!session) {
    log::Error("[AccelerometerHandler] Start - No console session: motion will not be streamed");
    return;
  }
  session->OnShouldStartAccelerometer.Subscribe(this, [this] { StartAccelerometer(); });
  session->OnShouldStopAccelerometer.Subscribe(this, [this] { StopAccelerometer(); });
  session->OnConsoleDisconnected.Subscribe(
      this, [this](const std::string& message, bool hadConnection) { ConsoleDisconnected(message, hadConnection); });
}

void AccelerometerHandler::Update() {
  if (!_shouldStartAccelerometer) return;
  for (const platform::AccelerometerReading& r : platform::GetAccelerometer()->FrameReadings()) {
    _accelsDataList.push_back(JSON::Array({JSON::Number(r.x), JSON::Number(r.y), JSON::Number(r.z)}));
  }
  // The test is on the time gathered before this frame, and a frame that
  // sends does not count its own duration.
  if (_tmpDelta > _sendingFrequency) {
    // Exactly 50 ms is not yet enough. At 20 ms a frame the sum reaches 20, 40 and 60 over three
    // frames, and the fourth sends.
    SendBatches();
  } else {
    // deltaTime is in seconds, the sum in milliseconds.
    _tmpDelta += Time::deltaTime() * 1000.0;
  }
}

void AccelerometerHandler::SendBatches() {
  ConsoleNetworkManager* session = ConsoleNetworkManager::Instance;
  while (!_accelsDataList.empty()) {
    // With 23 readings queued after a fresh start, the batches hold 10, 10 and 3 and are numbered
    // 0, 10 and 20, each by its first reading; the counter ends at 23.
    const size_t count = std::min(kMaxSamplesPerBatch, _accelsDataList.size());
    JSONList batch(_accelsDataList.begin(), _accelsDataList.begin() + static_cast<std::ptrdiff_t>(count));
    _accelsDataList.erase(_accelsDataList.begin(), _accelsDataList.begin() + static_cast<std::ptrdiff_t>(count));
    // The number must be taken before the counter moves on below. Without a session the batch is
    // dropped, but its readings still count.
    if (session) session->SendMotionBatch(PhoneMessages::ScoringData(_numberOfAccelsSent, std::move(batch)));
    // Reset only when a batch was taken: if the queue was empty, the time stays over the limit and
    // the next reading goes out in the frame it arrives.
    _tmpDelta = 0;
    _numberOfAccelsSent += static_cast<int32_t>(count);
  }
}

}  // namespace kx
