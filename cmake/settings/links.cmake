# Addresses the app opens in the phone's browser. Values of the deployment;
# the store redirect link is made of its host, the path "/" and the app's
# query.
kx_setting(KX_STORE_LINK_HOST STRING "links.kinexa.example" "Host of the store redirect link to the newer controller app")
kx_setting(KX_LEGAL_URL STRING "https://legal.kinexa.example/" "Address of the legal page")
kx_setting(KX_SURVEY_URL STRING "https://survey.kinexa.example/controller" "Address of the feedback survey")
