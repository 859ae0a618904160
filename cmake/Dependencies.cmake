# Every outside library the program, its tests and its benchmarks use; all come from Debian 12 packages
# (see the Makefile's deps target).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network DBus Multimedia PrintSupport Charts Pdf PdfWidgets Svg Test)
find_package(nlohmann_json REQUIRED)
find_package(CURL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(X11 REQUIRED COMPONENTS Xi Xtst Xfixes)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET GLOBAL atspi-2)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libswresample libswscale libavutil)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET GLOBAL tesseract)
# Only its runtime library: Tesseract's thread teams are turned off from our side (TextReader.cpp).
find_package(OpenMP REQUIRED COMPONENTS CXX)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET GLOBAL libqpdf)
pkg_check_modules(LIBICAL REQUIRED IMPORTED_TARGET GLOBAL libical)
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET GLOBAL hunspell)
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET GLOBAL libcanberra)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET GLOBAL libpulse libpulse-simple)
# The frames of a screen a Wayland desktop shares.
pkg_check_modules(PIPEWIRE REQUIRED IMPORTED_TARGET GLOBAL libpipewire-0.3)
# The phonemizer that gives the speech model a pronunciation for a word its dictionary lacks.
pkg_check_modules(ESPEAK REQUIRED IMPORTED_TARGET GLOBAL espeak-ng)

# Debian's pocketsphinx.pc names an include folder that does not exist, so look for the files directly.
find_path(POCKETSPHINX_INCLUDE_DIR pocketsphinx.h PATH_SUFFIXES pocketsphinx REQUIRED)
find_path(SPHINXBASE_INCLUDE_DIR sphinxbase/err.h PATHS /usr/include/${CMAKE_LIBRARY_ARCHITECTURE} REQUIRED)
find_library(POCKETSPHINX_LIBRARY pocketsphinx REQUIRED)
find_library(SPHINXBASE_LIBRARY sphinxbase REQUIRED)
add_library(parlune_pocketsphinx INTERFACE)
target_include_directories(parlune_pocketsphinx SYSTEM INTERFACE ${POCKETSPHINX_INCLUDE_DIR}
  ${SPHINXBASE_INCLUDE_DIR} ${SPHINXBASE_INCLUDE_DIR}/sphinxbase)
target_link_libraries(parlune_pocketsphinx INTERFACE ${POCKETSPHINX_LIBRARY} ${SPHINXBASE_LIBRARY})
add_library(Parlune::PocketSphinx ALIAS parlune_pocketsphinx)
# libyuv ships no pkg-config file.
find_path(YUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(YUV_LIBRARY yuv REQUIRED)
add_library(parlune_yuv INTERFACE)
target_include_directories(parlune_yuv SYSTEM INTERFACE ${YUV_INCLUDE_DIR})
target_link_libraries(parlune_yuv INTERFACE ${YUV_LIBRARY})
add_library(Parlune::Yuv ALIAS parlune_yuv)

if(PARLUNE_TESTS)
  find_package(GTest REQUIRED)
  # The tests' stand-in HTTP servers (Debian builds it as a library with its own compile definitions).
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
if(PARLUNE_BENCH)
  find_package(benchmark REQUIRED)
endif()
