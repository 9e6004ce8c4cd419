find_package(PkgConfig REQUIRED)

# What the core may use: no GTK, no gtkmm, no GDK.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gobject-2.0 gio-2.0 gio-unix-2.0)
pkg_check_modules(SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)
pkg_check_modules(GST REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0
                  gstreamer-webrtc-1.0 gstreamer-sdp-1.0)
pkg_check_modules(SIGCXX REQUIRED IMPORTED_TARGET sigc++-2.0)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec)
find_package(nlohmann_json 3.10 REQUIRED)
# Reading QR codes from the camera (core/platform/camera_qr_scanner.cpp).
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
# Quick PNG pictures of the phone's screen (core/viewer/screen_png.cpp).
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng zlib)

# The UI layer.
pkg_check_modules(GTKMM REQUIRED IMPORTED_TARGET gtkmm-3.0)
# Bundled fonts are registered with fontconfig and Pango's fontconfig font map.
pkg_check_modules(FONTS REQUIRED IMPORTED_TARGET pangoft2 fontconfig)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
# Pacing animations to what the X server has drawn (ui/runtime/frame_pacing.cpp).
pkg_check_modules(X11XCB REQUIRED IMPORTED_TARGET x11-xcb xcb)
