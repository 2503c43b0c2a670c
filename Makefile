# Two commands do everything on a fresh Debian 12 machine:
#   make run    install what is missing, build, start the program
#   make test   install what is missing, build, run every test
.PHONY: run test install deps node build build-asan ctest ctest-asan ui-test lint e2e bench clean \
  deps-windows windows test-windows release

BUILD         ?= build
ASAN_BUILD    ?= build-asan
WINDOWS_BUILD ?= build-windows
JOBS          ?= $(shell nproc)

DEBIAN_PACKAGES := build-essential cmake pkg-config git ca-certificates python3 \
  libssl-dev libsodium-dev libargon2-dev nlohmann-json3-dev libbrotli-dev libcpp-httplib-dev \
  libwebkit2gtk-4.1-dev libsecret-1-dev libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev \
  gnome-keyring dbus dbus-x11 minisign xvfb webkit2gtk-driver chromium xdg-utils clang-19 libclang-rt-19-dev \
  dpkg-dev lintian ccache

# The Windows cross build and wine, installed only when a Windows target runs. The tools to
# unpack and build Debian's source packages of the libraries it needs come with them.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine dpkg-dev \
  autoconf automake libtool googletest

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Installs those of the Debian packages $(1) that are missing.
define install_missing
missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
$(2) \
if [ -n "$$missing" ]; then \
  echo "Installing Debian packages:" $$missing; \
  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
fi
endef

run: build
	@exec tools/run.sh $(BUILD)

# CI sets VARNEL_TEST_WINDOWS=1: the Windows build under wine runs too.
test: build build-asan
	$(MAKE) --no-print-directory ctest ctest-asan ui-test lint e2e $(if $(VARNEL_TEST_WINDOWS),test-windows)

deps:
	@$(call install_missing,$(DEBIAN_PACKAGES),command -v npm >/dev/null 2>&1 || missing="$$missing nodejs npm";)

deps-windows:
	@$(call install_missing,$(WINDOWS_PACKAGES),)

node_modules/.package-lock.json: package.json package-lock.json | deps
	npm ci --no-audit --no-fund
	@touch $@

node: node_modules/.package-lock.json

# Every build goes through a compiler cache: the release test builds both programs again from a
# copy of these sources and takes all but the version's few files from it, and a second run of
# `make test` on the same machine (a fresh clone too, the Windows build included) recompiles only
# what changed. Paths are hashed relative to the checkout, so the copy's files match. The cache folder is named here:
# the tests run with a temporary HOME.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
export CCACHE_DIR ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/ccache
$(BUILD)/CMakeCache.txt: | node
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache

# The sanitizer build is Clang's, its files compiled a few at a time as one (a unity build): a cold
# build takes under a third of GCC's file-by-file time, and Clang's warnings are a second opinion.
# GCC builds the program file by file, runs every test once more, and makes the Windows build.
SANITIZE_CC  ?= clang-19
SANITIZE_CXX ?= clang++-19
$(ASAN_BUILD)/CMakeCache.txt: | node
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON -DCMAKE_UNITY_BUILD=ON \
	  -DCMAKE_C_COMPILER=$(SANITIZE_CC) -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) \
	  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache

build: deps node $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps node $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Tests that need a credential store get a real Secret Service in a private D-Bus session.
ctest:
	tools/with-test-session.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

ctest-asan:
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  tools/with-test-session.sh ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

ui-test: node
	npm run --silent test:ui

lint: node
	npm run --silent lint

e2e: build node
	@if [ -f e2e/playwright.config.ts ]; then VARNEL_WEB=$(CURDIR)/$(BUILD)/varnel-web npm run --silent e2e; fi

# varnel.exe (the window) and varnel-web.exe for Windows, cross-built with mingw-w64; the window's
# WebView2 SDK is fetched from NuGet at configure time (cmake/webview2.cmake). The libraries Debian
# has no mingw package for are built once from Debian's sources into a cache outside the clone.
# The page is the one the Linux build made, when there is one (the same files either way).
# A configure that failed (the WebView2 SDK not fetched, say) leaves no cache behind, so the next
# run configures again instead of building nothing.
$(WINDOWS_BUILD)/CMakeCache.txt: | node
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
	  -DVARNEL_WINDOWS_DEPS_FILE=$(abspath $(WINDOWS_BUILD))/windows-deps.cmake \
	  $(if $(wildcard $(BUILD)/ui-dist/index.html),-DVARNEL_UI_PREBUILT=$(abspath $(BUILD))/ui-dist) \
	  || { rm -f $@; exit 1; }

windows: deps deps-windows node
	tools/windows/deps.sh $(WINDOWS_BUILD)/windows-deps.cmake
	@$(MAKE) --no-print-directory $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The Windows tests run under wine in a private prefix, started before and stopped after.
test-windows: windows
	tools/windows/with-wine.sh ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

# A signed release into release/VERSION/ (README, "Releasing"):
#   make release VERSION=X.Y.Z SIGNING_KEY=path [FEED=https://.../latest.json] [NOTES=file] [NO_WINDOWS=1]
# The request is checked (key, version, clean checkout) before anything is installed or built.
RELEASE_ARGS = --version "$(VERSION)" --signing-key "$(SIGNING_KEY)" $(if $(FEED),--feed "$(FEED)") \
  $(if $(NOTES),--notes "$(NOTES)") $(if $(NO_WINDOWS),--no-windows) --jobs $(JOBS)
release:
	@tools/release/release.py --check-only $(RELEASE_ARGS)
	@$(MAKE) --no-print-directory deps node $(if $(NO_WINDOWS),,deps-windows)
	@tools/release/release.py $(RELEASE_ARGS)

# The desktop program, its menu entry and icon (PREFIX defaults to /usr/local).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: build
	tools/bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD) build-release ui/dist
