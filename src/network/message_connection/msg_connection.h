// A connection that carries whole JSON documents to and from the console and
// reports what happens to it as events. Events are raised on the transport's
// own threads, never on the frame thread: subscribers only queue.
#pragma once

#include <cstdint>
#include <string>

#include "json/json.h"
#include "network/message_connection/close_event_args.h"
#include "network/message_connection/heartbeat_event_args.h"
#include "network/message_connection/json_message_event_args.h"
#include "network/message_connection/punch_event_args.h"
#include "platform/engine/event.h"

namespace kx {

class MsgConnection {
 public:
  MsgConnection() = default;
  MsgConnection(const MsgConnection&) = delete;
  MsgConnection& operator=(const MsgConnection&) = delete;
  virtual ~MsgConnection() = default;

  // Each event passes the connection that raised it as sender.
  Event<MsgConnection&> OnOpen;
  Event<MsgConnection&, const CloseEventArgs&> OnClose;
  Event<MsgConnection&, const PunchEventArgs&> OnPunch;
  Event<MsgConnection&, const JSONMessageEventArgs&> OnMessage;
  // The console answered a heartbeat ping (transports without one never
  // raise it).
  Event<MsgConnection&, const HeartbeatEventArgs&> OnHeartbeat;

  // Start in the background and return at once.
  virtual void ConnectAsync() = 0;
  virtual void CloseAsync(uint16_t code, std::string reason) = 0;
  virtual void SendAsync(LightJSON::JSONPtr message) = 0;
  // Per-frame work, if a transport needs any.
  virtual void Update() = 0;
  // Real seconds Update can go without being called; its events are not
  // counted, as whoever queues them wakes the frame loop. A transport that
  // keeps per-frame work says so by keeping this default.
  virtual double IdleSeconds() const { return 0; }

 protected:
  virtual void onOpen();
  virtual void onClose(const CloseEventArgs& args);
  virtual void onPunch(const PunchEventArgs& args);
  virtual void onMessage(const JSONMessageEventArgs& args);
  virtual void onHeartbeat(const HeartbeatEventArgs& args);

 public:
  virtual void Dispose() {}
};

}  // namespace kx
