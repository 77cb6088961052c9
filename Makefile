# Front door: `make run` builds and starts the program, `make test` builds and
# runs every test (sanitizers on), `make quick` the core and command-line tests
# alone, `make bench` measures, `make fuzz` fuzzes.
JOBS ?= $(shell nproc)
BUILD := build
SANBUILD := build/sanitize
QUICKBUILD := build/quick
FUZZBUILD := build/fuzz
WINBUILD := build/windows
FUZZ_SECONDS ?= 300
PREFIX ?= /usr/local

.PHONY: all deps configure run test quick format-check bench fuzz screenshots windows windows-package windows-screenshots install uninstall deb clean

all: configure
	cmake --build $(BUILD) -j$(JOBS)

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON >/dev/null

run: configure
	cmake --build $(BUILD) -j$(JOBS) --target quorvel quorvel-gsc quorvel-rf2
	./$(BUILD)/quorvel $(ARGS)

test: deps
	cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_SANITIZE=ON -DQUORVEL_BENCH=ON \
	  -DQUORVEL_WINE_TESTS=ON >/dev/null
	cmake --build $(SANBUILD) -j$(JOBS)
	# A test that fails is run once more before the run counts as failed: the
	# Windows build's cases start a Wine process per case, and Wine very rarely
	# fails to start one. A real fault fails twice.
	cd $(SANBUILD) && ctest --output-on-failure --repeat until-pass:2

# For daily work: the replay, assembly and command-line tests with the
# sanitizers, in a build of their own without the windows and without the
# Windows build, so no display and no Wine (a couple of minutes).
quick: deps
	cmake -S . -B $(QUICKBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_SANITIZE=ON -DQUORVEL_GUI=OFF \
	  -DQUORVEL_BENCH=OFF -DQUORVEL_WINE_TESTS=OFF >/dev/null
	cmake --build $(QUICKBUILD) -j$(JOBS)
	cd $(QUICKBUILD) && ctest -j$(JOBS) --output-on-failure -LE install

# How many lines of the tree differ from .clang-format's layout.
format-check:
	@bash scripts/format-check.sh

bench: configure
	cmake --build $(BUILD) -j$(JOBS) --target quorvel-bench quorvel-gen quorvel
	./$(BUILD)/bench/quorvel-bench

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF -DQUORVEL_GUI=OFF -DQUORVEL_BENCH=ON >/dev/null
	cmake --build $(FUZZBUILD) -j$(JOBS) --target fuzz_load
	bash fuzz/run.sh $(FUZZBUILD) $(FUZZ_SECONDS)

screenshots: configure
	cmake --build $(BUILD) -j$(JOBS) --target quorvel_screenshots
	bash scripts/screenshots.sh $(BUILD)

# quorvel.exe, quorvel-gsc.exe and quorvel-rf2.exe for 64-bit Windows, cross-built with
# MinGW-w64: windows and command line, against wxWidgets for Windows, which
# scripts/build-wxmsw.sh builds once from Debian's source package into a cache
# (~/.cache/quorvel; about 20 minutes of CPU the first time), with libdeflate and
# ISA-L built the same way (scripts/build-libdeflate-mingw.sh, build-isal-mingw.sh). WINDOWS_GUI=OFF
# builds the command line alone.
WINDOWS_GUI ?= ON
windows: deps
	@if [ "$(WINDOWS_GUI)" = ON ]; then \
	  prefix=$$(bash scripts/build-wxmsw.sh -j$(JOBS)) && \
	  deflate=$$(bash scripts/build-libdeflate-mingw.sh) && \
	  isal=$$(bash scripts/build-isal-mingw.sh) && \
	  cmake -S . -B $(WINBUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	    -DQUORVEL_GUI=ON -DwxWidgets_CONFIG_EXECUTABLE=$$prefix/bin/wx-config \
	    -DQUORVEL_TESTS=ON -DQUORVEL_BENCH=OFF -DQUORVEL_LIBDEFLATE_ROOT=$$deflate -DQUORVEL_ISAL_ROOT=$$isal >/dev/null; \
	else \
	  deflate=$$(bash scripts/build-libdeflate-mingw.sh) && \
	  isal=$$(bash scripts/build-isal-mingw.sh) && \
	  cmake -S . -B $(WINBUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	    -DQUORVEL_GUI=OFF -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF -DQUORVEL_LIBDEFLATE_ROOT=$$deflate -DQUORVEL_ISAL_ROOT=$$isal >/dev/null; \
	fi
	cmake --build $(WINBUILD) -j$(JOBS) --target quorvel quorvel-gsc quorvel-rf2
	@echo "Built $(WINBUILD)/quorvel.exe, $(WINBUILD)/quorvel-gsc.exe and $(WINBUILD)/quorvel-rf2.exe"

# The installer and the portable zip: $(WINBUILD)/Quorvel-<version>-setup.exe
# and $(WINBUILD)/Quorvel-<version>-windows-x64.zip.
windows-package: WINDOWS_GUI = ON
windows-package: windows
	cmake --build $(WINBUILD) -j$(JOBS) --target windows_package

# Pictures of the windows under Wine (docs/windows-*.png).
windows-screenshots: WINDOWS_GUI = ON
windows-screenshots: windows
	bash scripts/windows-screenshots.sh $(WINBUILD)

# Linux: the three programs, their menu entries, the icon and the replay file
# type under PREFIX (DESTDIR=... stages them for a package).
install: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(BUILD) -j$(JOBS) --target quorvel quorvel-gsc quorvel-rf2
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# The Debian package of the three programs, built with the prefix /usr:
# $(DEBBUILD)/quorvel_<version>_<arch>.deb.
DEBBUILD := build/deb
deb: deps
	@cmake -S . -B $(DEBBUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQUORVEL_TESTS=OFF \
	  -DQUORVEL_BENCH=OFF >/dev/null
	cmake --build $(DEBBUILD) -j$(JOBS)
	cd $(DEBBUILD) && cpack -G DEB

uninstall:
	DESTDIR=$(DESTDIR) cmake --build $(BUILD) --target uninstall

clean:
	rm -rf build
