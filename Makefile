# make run   - install what is missing, build, start the program in this terminal
# make test  - the same set-up, then every test (release build and sanitizer build)
# make bench - the same set-up, then the measurements
# make load  - the same set-up, then fifty sessions of the program at once
# make install [PREFIX=/usr/local] [DESTDIR=]  - the same set-up, then the
#              program, its manual page and the README under PREFIX
# make uninstall [DESTDIR=]  - removes what the last make install put there
# make package - the same set-up, then the Debian package build/kvr-app_*.deb
# make screenshots - the same set-up, then PNGs of the main screens in doc/screens/
# make serve - the same set-up, then the program alone, serving web browsers
#              on http://127.0.0.1:8080/

PACKAGES := cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev \
            dpkg-dev file groff-base man-db socat telnet libboost-dev \
            console-data zlib1g-dev libpng-dev chromium nodejs
JOBS     := $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local
DESTDIR  ?=

.PHONY: run test bench load serve setup build build-asan clean install uninstall package screenshots \
        browser-setup

setup:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	command -v npm >/dev/null 2>&1 || missing="$$missing npm"; \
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

build: setup
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKVR_BENCH=ON >/dev/null
	cmake --build build -j $(JOBS)

build-asan: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)

run: build
	./build/kvr-app

# The browser tests' driver, exactly as the committed lock file pins it.
browser-setup: setup
	@if [ ! -f tests/web/node_modules/.package-lock.json ] || \
	    [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then \
	  cd tests/web && npm ci --no-audit --no-fund; \
	fi

test: build build-asan browser-setup
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: build browser-setup
	./build/bench/kvr_bench
	./build/bench/kvr_web_bench
	KVR_APP=$(CURDIR)/build/kvr-app node tests/web/key_latency.js

serve: setup
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKVR_BENCH=ON >/dev/null
	cmake --build build -j $(JOBS) --target kvr-app
	./build/kvr-app --serve 127.0.0.1:8080

load: build
	./build/bench/kvr_load_run

# The manifest is kept under a name of its own: the tests and the package
# install too, and rewrite install_manifest.txt.
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"
	cp build/install_manifest.txt build/make_install_manifest.txt

uninstall: setup
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=build/make_install_manifest.txt -P cmake/Uninstall.cmake

screenshots: build
	./build/tests/kvr_screenshots doc/screens

package: build
	cd build && cpack -G DEB

clean:
	rm -rf build build-asan
