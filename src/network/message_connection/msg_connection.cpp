/*
 * Forwards each transport callback to its public event on the calling thread, skipping Raise when
 * no handler is subscribed; an override that does not call the base version must raise the event
 * itself.
 */
#include "network/message_connection/msg_connection.h"

namespace kx {

void MsgConnection::onOpen() {
  if (OnOpen.handlerCount() > 0) OnOpen.Raise(*this);
}

void MsgConnection::onClose(const CloseEventArgs& args) {
  if (OnClose.handlerCount() > 0) OnClose.Raise(*this, args);
}

void MsgConnection::onPunch(const PunchEventArgs& args) {
  if (OnPunch.handlerCount() > 0) OnPunch.Raise(*this, args);
}

void MsgConnection::onMessage(const JSONMessageEventArgs& args) {
  if (OnMessage.handlerCount() > 0) OnMessage.Raise(*this, args);
}

void MsgConnection::onHeartbeat(const HeartbeatEventArgs& args) {
  if (OnHeartbeat.handlerCount() > 0) OnHeartbeat.Raise(*this, args);
}

}  // namespace kx
