# The two commands of the README, and the benchmarks.
#   make run    installs what is needed, builds the release tree and starts the browser (ARGS=...)
#   make test   installs what is needed, builds the sanitizer test tree and runs every test
#   make bench  builds the release tree and runs the benchmarks

JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all deps run test bench release testtree clean

all: release

deps:
	@scripts/install-deps

release: deps
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_SANITIZE=OFF >/dev/null
	@cmake --build build/release -j $(JOBS)

run: release
	@if [ -x build/release/bin/ORVBrowser ]; then \
		build/release/bin/ORVBrowser $(ARGS); \
	else \
		echo "ORVBrowser is not built yet: the libraries are built, the browser program comes later."; \
	fi

testtree: deps
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BENCH=OFF >/dev/null
	@cmake --build build/test -j $(JOBS)

test: testtree
	@cd build/test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

bench: release
	@found=0; for b in build/release/bench/*; do [ -x "$$b" ] || continue; found=1; echo "== $$b"; ORV_PROGRAM_DIR=$(CURDIR)/build/release/bin "$$b" || exit 1; done; \
	[ $$found -eq 1 ] || echo "no benchmarks built yet"

clean:
	rm -rf build
