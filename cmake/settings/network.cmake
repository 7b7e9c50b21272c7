# Console link.
kx_setting(KX_CERT_IMPORT_PASSWORD STRING "kx-ctrl-import" "Password for opening a console certificate sent as a PKCS#12 bundle")
