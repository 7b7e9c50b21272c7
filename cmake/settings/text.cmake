# Folders searched, in order, for the interface fonts (a ";" list). The
# defaults are where Debian's font packages install DejaVu Sans and Noto Sans
# CJK; a build for another system points them elsewhere.
kx_setting(KX_FONT_FOLDERS STRING "/usr/share/fonts/truetype/dejavu;/usr/share/fonts/opentype/noto" "Folders searched in order for the interface fonts")
