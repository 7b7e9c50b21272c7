# Thin front door; CMake and Ninja do the work.
#   make test   installs what is missing, builds, runs the suite plainly and
#               under sanitizers, then runs each fuzz target for a while
#   make demo   runs the app against the local emulators

BUILD      ?= build
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 20
# make fuzz: seconds per target of the campaign, and targets run at once.
FUZZ_CAMPAIGN_SECONDS ?= 300
FUZZ_JOBS  ?= 1

.PHONY: all setup build test test-plain test-asan test-tsan fuzz bench demo clean

all: build

setup:
	bash scripts/setup

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: setup
	bash scripts/test-all

test-plain:
	bash scripts/test-all plain

test-asan:
	bash scripts/test-all asan

test-tsan:
	bash scripts/test-all tsan

# A campaign of FUZZ_CAMPAIGN_SECONDS per target, its corpus kept under
# fuzz/corpus/ for the next one.
fuzz:
	FUZZ_SECONDS=$(FUZZ_CAMPAIGN_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz-campaign

bench: build
	bash scripts/bench

demo: setup build
	bash scripts/demo

clean:
	rm -rf build build-asan build-tsan build-fuzz
