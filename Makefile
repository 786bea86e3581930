# make run   installs what is missing, builds and starts the program
# make test  installs what is missing, builds and runs every test
# make check-x  also what the Xvfb checks need, and runs them on the build (CHECKS="decks panel": those only)
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc)
RUN_ARGS   ?=
CHECKS     ?=

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ROOT_SWITCH = $(if $(filter 0,$(shell id -u)),--allow-root,)

.PHONY: run test build deps check-x test-asan test-tsan bench clean

deps:
	@tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$(ROOT_SWITCH)" ]; then echo "warning: running the program as root"; fi
	$(BUILD)/bin/zel $(ROOT_SWITCH) $(RUN_ARGS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

check-x: build
	@tools/install-deps.sh --checks
	tools/run-checks.sh $(BUILD) $(CHECKS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DZEL_SANITIZE=asan >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) $(CMAKE_FLAGS) -DZEL_SANITIZE=tsan >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS)
	# die_after_fork=0: QProcess, started from one of our plain threads (the QR code's generator),
	# forks a process that holds threads; its child only execs.
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS=halt_on_error=1:die_after_fork=0:suppressions=$(CURDIR)/tests/tsan.supp \
	  ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
