# Front door: every target installs the Debian packages it needs that are missing, then
# configures and builds with CMake and Ninja. See README.md.

BUILD    ?= build
PREFIX   ?= /usr/local
DESTDIR  ?=
CMAKE_FLAGS ?=

# Node.js with npm (the web page's runtime, the three.js peer of the benchmarks), unless a
# Node.js that brings its own npm is there.
NODE_PACKAGES := $(if $(shell command -v npm),,nodejs npm)

# Build and test: compiler, CMake, GoogleTest, Qt 6 Widgets with its Wayland plugin, libxcb (the
# display check, the clipboard hand-over, watching a blocked window's clicks), libwayland-client
# (does the compositor draw the frames?), clang's libFuzzer;
# for the window tests an X server, a nested Wayland compositor, a window manager (openbox), key
# input, clipboard readers and screenshots; locales, to check a German locale changes nothing;
# Python for the script tests, and a VRML/X3D browser that renders ovix-cli's Viewpoint;
# help2man writes ovix-cli(1) from its --help, rsvg-convert renders the icon's sizes;
# zlib, expat and a JSON library read, scan and list scene files;
# the renderer: Coin, simage (textures), EGL and OpenGL with Mesa's drivers, libpng.
# strace holds back one system call of ovix-cli, so that the tests signal an edit at a known step.
# ffmpeg (with ffprobe) encodes --video and counts the frames of what it made.
# MPFR: the reference of any precision our own sin, cos, acos and atan2 are tested against.
# npm brings the X3D runtime that ovix-cli --web puts beside a page, and puppeteer-core, which
# drives Debian's chromium in the page's tests (no browser is downloaded).
PACKAGES := g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev \
            clang libclang-rt-14-dev \
            qt6-base-dev qt6-qpa-plugins qt6-wayland libxcb1-dev libwayland-dev fonts-dejavu-core \
            xvfb xauth xclip x11-utils weston wl-clipboard xdotool openbox imagemagick locales \
            python3 view3dscene help2man librsvg2-bin strace ffmpeg \
            zlib1g-dev libexpat1-dev nlohmann-json3-dev \
            libcoin-dev libsimage-dev libegl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri libpng-dev \
            libmpfr-dev \
            chromium $(NODE_PACKAGES)
# The Debian package: dpkg-dev gives CPack the library dependencies; the package test checks the
# package with lintian, appstreamcli, desktop-file-validate and man.
PACKAGE_PACKAGES := dpkg-dev lintian appstream desktop-file-utils man-db
# The Windows build and its tests: mingw-w64 cross-builds, wine64 runs the programs (only the
# 64-bit wine: this kernel runs no 32-bit program, and wine32 would make `wine` try the 32-bit
# loader), fonts-wine gives wine its own fonts (the caption's boxes), NSIS makes the installer.
WINDOWS_PACKAGES := mingw-w64 wine64 fonts-wine nsis zip
WINDOWS_BUILD ?= build-windows
BENCH_PACKAGES := libbenchmark-dev libeigen3-dev libglm-dev python3 python3-numpy python3-scipy time bc

.PHONY: all deps test-deps build test run bench install package clean windows windows-deps package-windows

all: build

# $(call install-missing,package list)
# Another apt-get or dpkg may hold the lock (a shared machine, an unattended upgrade): apt waits
# for it up to APT_LOCK_WAIT seconds instead of failing, and says so first.
APT_LOCK_WAIT ?= 1200
define install-missing
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing Debian packages:" $$missing; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=; else sudo=sudo; fi; \
	  if command -v fuser >/dev/null && $$sudo fuser /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock >/dev/null 2>&1; then \
	    echo "Another package manager holds the dpkg lock; waiting for it (up to $(APT_LOCK_WAIT) s)..."; \
	  fi; \
	  $$sudo apt-get -o DPkg::Lock::Timeout=$(APT_LOCK_WAIT) update -q && \
	  $$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$(APT_LOCK_WAIT) install -y -q $$missing; \
	fi
endef

deps:
	$(call install-missing,$(PACKAGES))

# Everything the tests need, the packaging tools included, is installed before the long build,
# so that a package manager busy elsewhere cannot stop a test run half-way.
test-deps:
	$(call install-missing,$(PACKAGES) $(PACKAGE_PACKAGES) $(WINDOWS_PACKAGES))

# The npm packages exactly as package-lock.json pins them, again whenever it changes.
node_modules/.package-lock.json: package-lock.json package.json
	npm ci --no-audit --no-fund

build: deps node_modules/.package-lock.json
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD)

# The unit, command-line and window tests, with the Windows programs under wine; the same unit
# tests under AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzz targets for a bounded
# time.
test: test-deps node_modules/.package-lock.json build
	$(build-windows)
	$(package-windows)
	cmake -S . -B $(BUILD) -DOVIX_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD))
	ctest --test-dir $(BUILD) --output-on-failure -j2
	cmake -S . -B $(BUILD)/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOVIX_SANITIZE=ON -DOVIX_GUI=OFF -DOVIX_RENDER=OFF
	cmake --build $(BUILD)/sanitize
	ctest --test-dir $(BUILD)/sanitize --output-on-failure -j2
	CXX=clang++ cmake -S . -B $(BUILD)/fuzz -G Ninja -DOVIX_FUZZ=ON
	cmake --build $(BUILD)/fuzz
	ctest --test-dir $(BUILD)/fuzz --output-on-failure

# Without a display ovix says so itself, in one line, and ends with status 1.
run: build
	./$(BUILD)/ovix

bench: deps
	$(call install-missing,$(BENCH_PACKAGES) $(NODE_PACKAGES))
	cmake -S . -B $(BUILD) -G Ninja -DOVIX_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)
	bench/run.sh $(BUILD)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# $(BUILD)/ovix_<version>_<arch>.deb, installing to /usr.
package: build
	$(call install-missing,$(PACKAGE_PACKAGES))
	cd $(BUILD) && cpack -G DEB

# ovix.exe and ovix-cli.exe for 64-bit and 32-bit Windows, in $(WINDOWS_BUILD)/x64 and x86; the
# zips of both and the 64-bit installer in $(WINDOWS_BUILD)/packages. `make test` runs the same
# steps after its one install.
define build-windows
	cmake -S . -B $(WINDOWS_BUILD)/x64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
	cmake --build $(WINDOWS_BUILD)/x64
	cmake -S . -B $(WINDOWS_BUILD)/x86 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
	cmake --build $(WINDOWS_BUILD)/x86
endef
define package-windows
	packaging/windows/make_packages.sh $(WINDOWS_BUILD)
endef

windows-deps:
	$(call install-missing,cmake ninja-build g++ $(WINDOWS_PACKAGES))

windows: windows-deps
	$(build-windows)

package-windows: windows
	$(package-windows)

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD)
