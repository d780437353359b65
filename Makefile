# The two commands of the README, and the benchmarks.
#   make run    installs what is needed, builds the release tree and starts the browser (ARGS=...,
#               BUILD_DIR=...; on a virtual display when there is none)
#   make demo   make run with HOME in build/demo, whose Pictures hold the end-to-end road's pictures
#   make test   installs what is needed, builds the sanitizer test tree and runs every test
#   make bench  builds the release tree with its benchmarks and runs them
#   make tsan   builds the threaded layers' test programs under ThreadSanitizer and runs them
#   make fuzz   builds the fuzz targets with clang and libFuzzer and runs each for FUZZ_SECONDS

JOBS ?= $(shell nproc)
ARGS ?=
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 2

.PHONY: all deps run demo test bench release testtree tsan fuzz clean

all: release

deps:
	@scripts/install-deps

# The release tree builds what running needs: programs, plug-ins, helpers and their libraries.
release: deps
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_SANITIZE=OFF \
		-DORV_TESTS=OFF -DORV_BENCH=ON >/dev/null
	@cmake --build build/release -j $(JOBS)

# The tree of `make run` (BUILD_DIR): configured with the release flags when it has no cache yet;
# an existing tree, such as make test's build/test, keeps its own. scripts/orv-run starts the
# program on the desktop, or on a virtual one when there is no display.
BUILD_DIR ?= build/release

run: deps
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DORV_SANITIZE=OFF -DORV_TESTS=OFF -DORV_BENCH=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@env $(ORV_RUN_ENV) scripts/orv-run $(BUILD_DIR)/bin/ORVBrowser $(ARGS)

# The program over a home folder of its own (settings, database and caches beside it), whose
# Pictures folder a first start registers. The build itself runs with the caller's environment.
DEMO_HOME = $(CURDIR)/build/demo
demo: deps
	@python3 app/tests/e2e/make_pictures.py $(DEMO_HOME)/Pictures
	@$(MAKE) --no-print-directory run ORV_RUN_ENV="HOME=$(DEMO_HOME) XDG_CONFIG_HOME=$(DEMO_HOME)/.config \
		XDG_DATA_HOME=$(DEMO_HOME)/.local/share XDG_CACHE_HOME=$(DEMO_HOME)/.cache"

testtree: deps
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BENCH=OFF \
		-DORV_WERROR=ON >/dev/null
	@cmake --build build/test -j $(JOBS)

test: testtree
	@cd build/test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

bench: release
	@cmake --build build/release -j $(JOBS) --target benchmarks
	@found=0; for b in build/release/bench/*; do [ -x "$$b" ] || continue; found=1; echo "== $$b"; ORV_PROGRAM_DIR=$(CURDIR)/build/release/bin "$$b" || exit 1; done; \
	[ $$found -eq 1 ] || echo "no benchmarks built yet"

# The test programs of the threaded layers, each run whole, under ThreadSanitizer, and the
# plug-ins, helpers and data files they load at run time.
TSAN_PROGRAMS ?= platform_tests host_uicore_tests host_qtdraw_tests host_registry_tests framework_tests \
	contentdb_tests browser_core_tests browser_view_tests approot_tests mpffmpeg_tests mpthumb_tests \
	filters_tests viewer_tests output_tests
TSAN_RUNTIME = StgDevInfo Mp4Probe MPffmpeg ORVMPThumb imaging_icc_profiles orv_resources
# Cases of other programs run alone (program:GoogleTest filter): the information panel's
# controller and the folder import window fed by the content thread, whose programs are otherwise
# the window tests.
TSAN_CASES ?= app_tests:FfViewPropertyTest.* ui_tests:FolderImporterTest.*
tsan: deps
	@cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_TSAN=ON -DORV_BENCH=OFF >/dev/null
	@cmake --build build/tsan -j $(JOBS) --target $(TSAN_RUNTIME) $(TSAN_PROGRAMS) $(foreach c,$(TSAN_CASES),$(firstword $(subst :, ,$(c))))
	@scripts/run-tsan build/tsan $(TSAN_PROGRAMS) $(foreach c,$(TSAN_CASES),'$(c)')

# One libFuzzer program per reader of outside data (fuzz/), its own clang tree, seeded from the
# tests' fixture recipes; FUZZ_PARALLEL targets at a time, each for FUZZ_SECONDS (FUZZERS=...
# for some of them). Not part of make test.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_FUZZ=ON \
		-DORV_TESTS=OFF -DORV_BENCH=OFF >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target fuzzers
	@scripts/run-fuzz build/fuzz $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZERS)

clean:
	rm -rf build
