# Thin wrapper over the CMake presets. `make test` is all a fresh Debian 12
# machine needs: it installs the missing packages, builds and runs every test,
# under AddressSanitizer and UndefinedBehaviorSanitizer. `make build` makes the
# plain debug build. PRESET=<name> picks another preset for either.
PRESET ?=
JOBS   ?= $(shell nproc)
BUILD_PRESET := $(or $(PRESET),dev)
TEST_PRESET  := $(or $(PRESET),asan)

.PHONY: all deps build test refdata demo demo-maintenance fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset $(BUILD_PRESET)
	cmake --build --preset $(BUILD_PRESET) -j $(JOBS)

test: deps
	cmake --preset $(TEST_PRESET)
	cmake --build --preset $(TEST_PRESET) -j $(JOBS)
	ctest --preset $(TEST_PRESET) -j $(JOBS)

# The reference printer data set, written into the driver directory of
# $QZ_ROOT (default ~/.local/share/qzk8n), by the build there is: PRESET,
# else the first of release (make demo), dev (make build) and asan
# (make test) that is configured, else a new dev build.
REFDATA_PRESET := $(or $(PRESET),$(firstword $(foreach p,release dev asan,$(if $(wildcard build/$(p)/CMakeCache.txt),$(p))) dev))

refdata: deps
	cmake --preset $(REFDATA_PRESET)
	cmake --build --preset $(REFDATA_PRESET) --target qzdatagen -j $(JOBS)
	build/$(REFDATA_PRESET)/bin/qzdatagen

# The main job end to end: packages, the release build, the data set, the
# sample design printed into $QZ_ROOT/demo/ and shown (scripts/demo.sh).
demo:
	@bash scripts/demo.sh

# The maintenance road: the simulator printer (scripts/printer.sh), then
# servicetool and fwupdate walked headless through four procedures, or
# servicetool opened on a desktop (scripts/demo-maintenance.sh).
demo-maintenance:
	@bash scripts/demo-maintenance.sh

# Every fuzz target FUZZ_SECONDS seconds on all cores, new inputs in scratch
# corpora under build/fuzz/, then a table of the runs (fuzz/run_all.sh).
FUZZ_SECONDS ?= 60
fuzz: deps
	@bash fuzz/run_all.sh $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf build
