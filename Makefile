# Two commands for a fresh Debian 12 machine:
#   make run    installs the dependencies, builds and starts the launcher
#   make test   installs the dependencies, builds and runs all tests
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test shots bench test-windows

deps:
	bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/trellic-launcher

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Renders every screen into shots/ as PNG pictures, headless.
shots: build
	SDL_VIDEODRIVER=dummy ./$(BUILD)/trellic-launcher -shots shots

bench: build
	for b in $(BUILD)/bench/*_bench; do $$b; done

# The Windows units cross-compiled with MinGW-w64 and tested under Wine (a prefix of its own in
# the build folder, made on the first run).
WINBUILD ?= build-windows
test-windows: deps
	cmake -S tests-windows -B $(WINBUILD) -G Ninja
	cmake --build $(WINBUILD) -j $(JOBS)
	bash tests-windows/run-tests.sh $(WINBUILD) -j $(JOBS)
