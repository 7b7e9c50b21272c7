# Punch pairing: send the service only the phone's address that best matches
# the console's subnet, instead of every private address.
kx_setting(KX_SEND_ONLY_BEST_LOCAL_IP BOOL OFF "Punch pairing sends only the best-matching local address")
