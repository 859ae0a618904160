# Parlune: make run (install what the program needs, build it, start it), make test (also the test rig;
# build, every test, then the same tests under AddressSanitizer + UndefinedBehaviorSanitizer), make bench.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

# What building, running and packaging the program needs, from Debian 12 (`make run`, `make install`,
# `make deb`).
PROGRAM_PACKAGES := \
  cmake g++ make pkg-config dpkg-dev file \
  qt6-base-dev libqt6opengl6-dev libgl-dev libxkbcommon-dev qt6-multimedia-dev qt6-charts-dev qt6-pdf-dev qt6-svg-dev qt6-qpa-plugins \
  libqt6multimedia6 gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav \
  nlohmann-json3-dev libcurl4-openssl-dev \
  libicu-dev libx11-dev libxi-dev libxtst-dev libxfixes-dev libatspi2.0-dev \
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us libespeak-ng-dev \
  libavformat-dev libavcodec-dev libswresample-dev libswscale-dev libavutil-dev libyuv-dev \
  libtesseract-dev tesseract-ocr-eng libqpdf-dev libical-dev libhunspell-dev hunspell-en-au hunspell-en-us \
  libcanberra-dev libpulse-dev sound-theme-freedesktop adwaita-icon-theme \
  libssl-dev fonts-comic-neue libzip-dev qt6-wayland libwayland-dev libpipewire-0.3-dev

# What the tests add: the test libraries, the desktop rig (its servers, tools and the programs it types
# into) and the packaging checkers. plasma-workspace is there for the KDE portal's screenshot, which
# builds its dialog's QML even when it shows none, and the screen-sharing chooser needs its PipeWire
# module; PipeWire and WirePlumber carry shared screens.
TEST_PACKAGES := \
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev lld \
  xvfb openbox dbus dbus-x11 at-spi2-core pulseaudio pulseaudio-utils xdotool xclip espeak-ng sox ffmpeg \
  x11-utils xdg-utils xterm rxvt-unicode stterm zenity mousepad gnome-text-editor python3-gi gir1.2-gtk-4.0 \
  kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5 wl-clipboard gir1.2-atspi-2.0 \
  pipewire wireplumber plasma-workspace qml-module-org-kde-pipewire \
  lintian desktop-file-utils appstream mandoc

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: deps deps-program build build-asan build-release run install deb test test-dev test-asan bench clean

# $(call apt-missing,<packages>): installs those of the packages that are not installed yet.
define apt-missing
	@missing=$$(dpkg-query -W -f='$${db:Status-Abbrev} $${Package}\n' $(1) 2>/dev/null \
	    | awk '$$1=="ii" {print $$2}' | sort -u | comm -13 - <(printf '%s\n' $(1) | sort -u)); \
	if [ -n "$$missing" ]; then \
	  echo "installing: $$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call apt-missing,$(PROGRAM_PACKAGES) $(TEST_PACKAGES))

deps-program:
	$(call apt-missing,$(PROGRAM_PACKAGES))

build: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

# The program alone (no tests, no benchmarks), as it is installed and packaged.
build-release: deps-program
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: build-release
	./build/release/src/app/parlune

# The program, stripped, with its launcher entry, icons, manual page, metainfo and licence under PREFIX.
PREFIX ?= /usr/local
install: build-release
	$(SUDO) cmake --install build/release --prefix $(PREFIX) --strip

# A Debian package of the same files, in build/release/package.
deb: build-release
	cd build/release && cpack -G DEB
	@ls build/release/package/*.deb

# Logic tests run once: a logic test that fails once fails the run. Only the desktop tests (labelled
# `desktop`; they drive real servers on a shared machine) get a second try, and a real fault fails both
# times. Both sets always run, so one failing set still reports the other.
# $(call ctest-both,<preset>)
define ctest-both
	status=0; \
	ctest --preset $(1) -LE desktop || status=1; \
	ctest --preset $(1) -L desktop --repeat until-pass:2 || status=1; \
	exit $$status
endef

test-dev: build
	$(call ctest-both,dev)

test-asan: build-asan
	$(call ctest-both,asan)

# Under CI the dev tree goes once its tests have run, so the two trees never share a small disk.
test:
	$(MAKE) test-dev
	$(if $(CI),rm -rf build/dev)
	$(MAKE) test-asan

bench: build
	@for b in build/dev/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build
