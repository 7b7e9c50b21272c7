# Online services: the identifiers under which the maker's online services
# know this app, the controller service's environment, and the addresses the
# desktop build talks to. All of them are values of the deployment.
kx_setting(KX_CRV_APPLICATION_ID STRING "5f0c2b7e-8a41-4c3d-9e26-1b7d4a90c3f2" "Application id (GUID) of the app at the online services; also the Crv-AppId header")
kx_setting(KX_CRV_SPACE_ID STRING "a3e9d1c4-6b2f-4e87-b051-7c2d9f3e6a18" "Online space id (GUID) of the product")
kx_setting(KX_CRV_SKU_ID STRING "vovivavidid-evuzuzi" "Product SKU; also the X-SkuId header")
# "PROD" normally; a value beginning with http:// or https:// is taken whole
# as the controller service's base URL instead of the SDK's "server-url".
kx_setting(KX_RILO_ENVIRONMENT STRING "PROD" "Controller-service environment, or a base URL that overrides the SDK's server-url")
# Where the desktop stand-in of the online SDK points "server-url": the local
# controller-service emulator (kx-service-emulator --port 8642). The app's
# --service-url option replaces it at run time.
kx_setting(KX_SERVICE_URL STRING "http://127.0.0.1:8642" "Controller-service base URL handed out by the desktop online SDK stand-in")
# Seconds an SDK session of the desktop stand-in stays valid.
kx_setting(KX_CRV_SESSION_LIFETIME_SECONDS INT 3600 "Lifetime of a session of the desktop online SDK stand-in, in seconds")
# Debug builds only, when the "ToggleProxySettings" preference reads "true".
kx_setting(KX_DEBUG_PROXY_URL STRING "http://127.0.0.1:3128" "HTTP proxy of the debug proxy switch")
# Empty: the system's trust store. Tests point it at the emulator's certificate.
kx_setting(KX_HTTP_CA_FILE STRING "" "CA bundle (PEM) for verifying the controller service over https; empty uses the system store")
