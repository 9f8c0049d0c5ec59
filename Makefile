# make run   - install what is missing, build the program alone, start it in this terminal
# make test  - install what the tests need, then every test (release build and sanitizer build)
# make check - the set-up of make test, then the release build's unit tests and
#              quick end-to-end tests only: the loop to run while working
# make bench - the same set-up as make test, then the measurements
# make load  - the same set-up as make test, then fifty sessions of the program at once
# make install [PREFIX=/usr/local] [DESTDIR=]  - the set-up of make run, then the
#              program, its manual page, the README, copyright and changelog under PREFIX
# make uninstall [DESTDIR=]  - removes what the last make install put there
# make package - the set-up of make run, then the Debian package build-package/kvr-app_*.deb,
#                built hardened
# make serve - the set-up of make run, then the program alone, serving web
#              browsers on http://127.0.0.1:8080/
# make screenshots - the set-up of make test, then PNGs of the main screens in doc/screens/
# make fuzz [FUZZ_SECONDS=60] - clang's libFuzzer on each parser of outside input
#              (keys, telnet, the page's KEYS, TEXT and TAP, the drop file, samples' art) for that long each

# The program alone needs a compiler, CMake, Boost (Beast and Asio for the
# browser front), zlib and the console font its glyph table is made from;
# the tests, the measurements and the package checks need the rest.
PROGRAM_PACKAGES := cmake g++ make libboost-dev zlib1g-dev console-data libtomlplusplus-dev libsodium-dev
PACKAGES := $(PROGRAM_PACKAGES) pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev \
            dpkg-dev file groff-base man-db socat telnet openssh-client openssh-server lintian \
            libpng-dev chromium nodejs devscripts systemd logrotate nginx-light
FUZZ_PACKAGES := cmake make clang libclang-rt-14-dev
FUZZ_TARGETS  := key_decoder telnet wire_keys door_file ansi_art
FUZZ_SECONDS  ?= 60
JOBS     := $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local
DESTDIR  ?=

# The release build's configuration. A first configure for the program
# alone leaves the tests out, so that libvterm and GoogleTest are not
# needed; once configured, a build keeps the options it has.
RELEASE_CONFIGURE := cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
FIRST_PROGRAM_ONLY = $(if $(wildcard build/CMakeCache.txt),,-DKVR_TESTS=OFF)

.PHONY: run test check bench load serve screenshots setup setup-program browser-setup program build build-asan \
        fuzz clean install uninstall package

# Installs the packages named in LIST that are missing (as root), or says
# how to.
define install_missing
	@missing=""; \
	for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get update && sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi
endef

setup-program:
	$(call install_missing,$(PROGRAM_PACKAGES))

setup:
	$(call install_missing,$(PACKAGES))

# The program alone: no test, no measurement.
program: setup-program
	$(RELEASE_CONFIGURE) $(FIRST_PROGRAM_ONLY) >/dev/null
	cmake --build build -j $(JOBS) --target kvr-app

# The tests' build; the measurements are configured by make bench and make
# load themselves.
build: setup
	$(RELEASE_CONFIGURE) -DKVR_TESTS=ON -DKVR_BENCH=OFF >/dev/null
	cmake --build build -j $(JOBS)

build-asan: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)

run: program
	./build/kvr-app

# The browser tests' driver, exactly as the committed lock file pins it.
browser-setup: setup
	$(if $(shell command -v npm 2>/dev/null),,$(call install_missing,npm))
	@if [ ! -f tests/web/node_modules/.package-lock.json ] || \
	    [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then \
	  cd tests/web && npm ci --no-audit --no-fund; \
	fi

test: build build-asan browser-setup
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Leaves out the tests labelled slow (more than five seconds each), browser
# and package; make test runs them.
check: build
	cd build && ctest --output-on-failure -j $(JOBS) -LE 'slow|browser|package'

bench: setup browser-setup
	$(RELEASE_CONFIGURE) -DKVR_BENCH=ON >/dev/null
	cmake --build build -j $(JOBS) --target kvr_bench kvr_web_bench kvr_web_bytes_bench kvr-app
	./build/bench/kvr_bench
	./build/bench/kvr_web_bench
	./build/bench/kvr_web_bytes_bench
	KVR_APP=$(CURDIR)/build/kvr-app node tests/web/key_latency.js

# As root the server runs as nobody, into an inbox of nobody's in build/.
serve: program
	@if [ "$$(id -u)" = 0 ]; then \
	  install -d -o nobody -m 0700 build/serve-inbox; \
	  echo ./build/kvr-app --serve 127.0.0.1:8080 --inbox build/serve-inbox --user nobody; \
	  ./build/kvr-app --serve 127.0.0.1:8080 --inbox build/serve-inbox --user nobody; \
	else \
	  ./build/kvr-app --serve 127.0.0.1:8080; \
	fi

load: setup
	$(RELEASE_CONFIGURE) -DKVR_BENCH=ON >/dev/null
	cmake --build build -j $(JOBS) --target kvr_load_run
	./build/bench/kvr_load_run

# The manifest is kept under a name of its own: the tests and the package
# install too, and rewrite install_manifest.txt.
install: program
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"
	cp build/install_manifest.txt build/make_install_manifest.txt

uninstall: setup-program
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=build/make_install_manifest.txt -P cmake/Uninstall.cmake

screenshots: setup
	$(RELEASE_CONFIGURE) -DKVR_TESTS=ON >/dev/null
	cmake --build build -j $(JOBS) --target kvr_screenshots
	./build/tests/kvr_screenshots doc/screens

# The package's program is built apart, in build-package, with Debian's
# hardening flags (dpkg-buildflags, in dpkg-dev); dpkg-shlibdeps (dpkg-dev)
# and file read the binary's dependencies.
package: setup-program
	$(call install_missing,dpkg-dev file)
	JOBS=$(JOBS) sh packaging/build_package.sh . build-package

# The fuzz targets build apart, with clang, in build-fuzz; the inputs they
# keep stay there for the next run.
fuzz:
	$(call install_missing,$(FUZZ_PACKAGES))
	CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run_fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build build-asan build-fuzz
