# `make deb`: a Debian package of the program and its data, made by CPack from the install rules.
# The libraries it links are found by dpkg-shlibdeps; what it loads or reads at run time without linking
# (speech and OCR data, dictionaries, sounds, icons, Qt and GStreamer plugins) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parlune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Parlune developers <developers@parlune.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dictation and writing assistant that stays on your computer")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Hold the talk key, speak and let go: Parlune records, transcribes on this\n"
  "computer, has a local language model tidy the words, and types the result\n"
  "into the text box in front. Around dictation it offers proofreading, tone\n"
  "changes, summaries and translation of highlighted text, misheard-word fixes,\n"
  "meeting notes, screenshots with text grabbing, screen recordings turned into\n"
  "guides, PDF signing, spoken to-dos and an archive of everything captured.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://parlune.org/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "pocketsphinx-en-us, espeak-ng-data, tesseract-ocr-eng, hunspell-en-us | hunspell-dictionary, sound-theme-freedesktop, \
adwaita-icon-theme, libqt6svg6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "qt6-wayland, qt6-gtk-platformtheme, at-spi2-core, hunspell-en-au, fonts-comic-neue, pulseaudio | pipewire-pulse, \
xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# CPack installs from the tree as it is built; without this it would first build every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# Every file and folder in the package carries the time of the changelog's latest entry, so two packages
# of the same tree are the same bytes (a SOURCE_DATE_EPOCH given to cpack wins).
set(changelog ${CMAKE_SOURCE_DIR}/data/doc/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
execute_process(COMMAND dpkg-parsechangelog -l ${changelog} -STimestamp
  OUTPUT_VARIABLE changelog_time OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE parsed ERROR_QUIET)
if(NOT parsed EQUAL 0 OR NOT changelog_time MATCHES "^[0-9]+$")
  message(FATAL_ERROR "cannot read the date of ${changelog} (dpkg-parsechangelog, from dpkg-dev)")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/CPackTime.cmake
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${changelog_time})\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackTime.cmake)
include(CPack)
