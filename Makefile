# Thin front door; CMake and Ninja do the work.
#   make test   installs what is missing, builds, runs the suite plainly and
#               under sanitizers, then runs each fuzz target briefly
#               (FUZZ_SECONDS, 10 by default); one line per stage, full logs
#               in each build folder's logs/
#   make fuzz   a longer campaign per fuzz target (FUZZ_SECONDS, 120)
#   make demo   builds only the app and the emulators, then runs the demo

BUILD      ?= build
JOBS       ?= $(shell nproc)
DEMO_TARGETS = kinexa-controller kx-console-emulator kx-service-emulator kx_generated_assets
# A compiler cache, when the machine has one, makes rebuilds cheap.
CCACHE     := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

.PHONY: all setup build test test-plain test-asan test-tsan fuzz bench demo clean

all: build

setup:
	bash scripts/setup

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CCACHE)
	cmake --build $(BUILD) -j $(JOBS)

test: setup
	bash scripts/test-all

test-plain:
	bash scripts/test-all plain

test-asan:
	bash scripts/test-all asan

test-tsan:
	bash scripts/test-all tsan

fuzz:
	FUZZ_SECONDS=$${FUZZ_SECONDS:-120} bash scripts/test-all fuzz

bench: build
	bash scripts/bench

demo: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CCACHE) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)
	BUILD=$(BUILD) bash scripts/demo

clean:
	rm -rf build build-asan build-tsan build-fuzz
