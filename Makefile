# Front door: `make run` builds and starts the program, `make test` builds and
# runs every test (sanitizers on), `make bench` measures, `make fuzz` fuzzes.
JOBS ?= $(shell nproc)
BUILD := build
SANBUILD := build/sanitize
FUZZBUILD := build/fuzz
FUZZ_SECONDS ?= 300

.PHONY: all deps configure run test bench fuzz screenshots clean

all: configure
	cmake --build $(BUILD) -j$(JOBS)

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON >/dev/null

run: configure
	cmake --build $(BUILD) -j$(JOBS) --target quorvel quorvel-gsc
	./$(BUILD)/quorvel $(ARGS)

test: deps
	cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_SANITIZE=ON -DQUORVEL_BENCH=ON >/dev/null
	cmake --build $(SANBUILD) -j$(JOBS)
	cd $(SANBUILD) && ctest --output-on-failure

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

clean:
	rm -rf build
