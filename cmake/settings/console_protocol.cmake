# The discovery identifier: the UDP discovery query and the root of the
# WebSocket subprotocol strings ("v1." + root, "v2." + root). Shared with the
# consoles, so it changes only together with them.
kx_setting(WS_PROTOCOL_ROOT STRING "kx.controller.discovery" "Discovery identifier and protocol root shared with the consoles")
