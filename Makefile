# The two commands: `make run` and `make test`. Both install what is missing first.
JOBS       ?= $(shell nproc)
# Tests mostly wait on sockets, child programs and timers: more of them run at once than cores.
TEST_JOBS  ?= $(shell echo $$(( $(JOBS) * 3 )))
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WEB_BUILD  ?= build-web
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60
GEN        := -G Ninja
# ccache hits across clones of the tree (CI builds in a fresh clone each time).
export CCACHE_BASEDIR  := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# ccache caches compiles that use a precompiled header only with these.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
LAUNCHER   := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache,)

.PHONY: all deps configure build web web-deps web-build web-test-units web-test-platform web-tests run run-web web-test-e2e browser-deps test test-fast test-sanitize run-tests-fast build-sanitize-quietly run-tests-sanitize bench fuzz format format-check clean update-references

all: build

deps:
	@scripts/install-deps

# CI builds both trees from scratch: batches of sources compiled as one file read the shared
# headers once per batch instead of once per file (a developer's trees keep one file a unit, so
# that an edit rebuilds only its own file).
BATCH_SIZE ?= 16
CI_BATCHES := -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=$(BATCH_SIZE)
# CI also runs each test program's cases in batches, one process a batch (cmake/TestBatches.cmake):
# a process's start is a fifth of a second under the sanitizers, paid once a case otherwise. A
# developer's trees register one test a case, each run by its name.
TEST_BATCH_SIZE ?= 8
CI_TEST_BATCHES := -DVANTOR_TEST_BATCH_SIZE=$(TEST_BATCH_SIZE)
ASAN_FLAGS := $(if $(filter true,$(CI)),$(CI_BATCHES) $(CI_TEST_BATCHES),)
# CI links the browser build's programs without wasm-opt's passes (-O1 at the link, after the -O2
# the code is compiled with): the game's link takes seconds instead of half a minute on 2 cores,
# for a module a tenth larger. A developer's `make web` keeps the full link.
WEB_FLAGS  := $(if $(filter true,$(CI)),$(CI_BATCHES) -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-O1,)
# CI reads no debug information from the plain build (the sanitizer build keeps its line tables
# for the sanitizers' reports), and leaving it out saves a third of many compiles; its libraries
# take the precompiled header as the sanitizer build's do (a developer's plain build, without it,
# still finds a file that misses an include).
PLAIN_FLAGS := $(if $(filter true,$(CI)),"-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DVANTOR_LIBRARY_PCH=ON $(CI_BATCHES) $(CI_TEST_BATCHES),)
# The sanitizer tree compiles with clang where it is installed (scripts/install-deps installs it
# for the fuzz targets): at -O0 with both sanitizers it compiles in under half g++'s time. The
# plain tree stays with g++, so both compilers check the code.
ASAN_COMPILERS := $(if $(shell command -v clang++ 2>/dev/null),CC=clang CXX=clang++,)

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(GEN) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(PLAIN_FLAGS)

$(ASAN_BUILD)/build.ninja: | deps
	$(ASAN_COMPILERS) cmake -S . -B $(ASAN_BUILD) $(GEN) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DVANTOR_SANITIZE=ON -DVANTOR_BENCH=OFF \
		-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 $(ASAN_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the client and the service it starts.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target vantor vantor-service
	$(BUILD)/apps/vantor $(ARGS)

# The game in a browser: builds the web client and the service, serves the one from the other on
# loopback and prints the address to open (see scripts/run-web for the port and the data).
run-web: web configure
	cmake --build $(BUILD) -j $(JOBS) --target vantor-service
	@scripts/run-web $(BUILD) $(WEB_BUILD)/play

# The browser suite's npm packages, exactly as the lock file has them; Debian's chromium is the
# browser (nothing downloads one). Again only when the lock file changed.
BROWSER_TESTS := tests/browser
browser-deps:
	@if ! cmp -s $(BROWSER_TESTS)/package-lock.json $(BROWSER_TESTS)/node_modules/.vantor-lock 2>/dev/null; then \
		cd $(BROWSER_TESTS) && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts --loglevel=error && \
		cp package-lock.json node_modules/.vantor-lock; fi

# The page and the game in headless Chromium against the real service (the game's part when the
# web build exists); `make test` runs it after the web build.
web-test-e2e: build browser-deps
	cd $(BUILD) && ctest -L browser --output-on-failure --timeout 300

# The plain suite, then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer. The
# plain suite mostly waits on sockets and child programs, so the sanitizer build runs beside it
# at a lower priority (its log in $(ASAN_BUILD)/build.log, shown if it fails).
# Then the browser build: its unit tests under node, its platform parts and the game in
# headless Chromium (the browser suite runs there, once, after the web build it needs).
test: build $(ASAN_BUILD)/build.ninja
	@$(MAKE) --no-print-directory -j2 run-tests-fast build-sanitize-quietly
	@$(MAKE) --no-print-directory run-tests-sanitize
	@$(MAKE) --no-print-directory web-tests

# The test programs in one build, so that one's link overlaps the other's compiles.
web-tests: web-build
	NODE_PATH=/usr/share/nodejs EMCC_SKIP_SANITY_CHECK=1 cmake --build $(WEB_BUILD) -j $(JOBS) --target web_test_units web_platform_check
	@$(MAKE) --no-print-directory web-test-units web-test-platform web-test-e2e

test-fast: build
	@$(MAKE) --no-print-directory run-tests-fast

test-sanitize: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@$(MAKE) --no-print-directory run-tests-sanitize

run-tests-fast:
	cd $(BUILD) && ctest -j $(TEST_JOBS) -LE browser --output-on-failure --timeout 300

build-sanitize-quietly:
	@echo "building the sanitizer tree beside the plain suite ($(ASAN_BUILD)/build.log)"
	@nice -n 10 cmake --build $(ASAN_BUILD) -j $(JOBS) >$(ASAN_BUILD)/build.log 2>&1 || \
		{ tail -n 60 $(ASAN_BUILD)/build.log; echo "the sanitizer build failed"; exit 1; }

run-tests-sanitize:
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest -j $(TEST_JOBS) -LE browser --output-on-failure --timeout 600

# The browser build: the wasm libraries (built once into the cache by scripts/build-web-deps, see
# docs/ARCHITECTURE.md), then the client for the browser in $(WEB_BUILD) with the web preset.
# web-build is what make test calls before the browser suite; it configures again, afresh (no
# library found in the old prefix kept), only for a new library prefix (ninja itself reruns CMake
# when a CMake file changes).
web: web-build

web-deps: deps
	@JOBS=$(JOBS) scripts/build-web-deps

web-build: deps
	@prefix="$$(JOBS=$(JOBS) scripts/build-web-deps | tail -n 1)" && mkdir -p $(WEB_BUILD) && \
	  if [ ! -f $(WEB_BUILD)/build.ninja ] || \
	     ! grep -qxF "VANTOR_WEB_DEPS:PATH=$$prefix" $(WEB_BUILD)/CMakeCache.txt; then \
	    VANTOR_WEB_DEPS="$$prefix" cmake --preset web --fresh -B $(WEB_BUILD) $(LAUNCHER) $(WEB_FLAGS) -DVANTOR_WEB_DEPS="$$prefix" \
	      >$(WEB_BUILD)/configure.log 2>&1 || { cat $(WEB_BUILD)/configure.log; exit 1; }; \
	  fi
	NODE_PATH=/usr/share/nodejs EMCC_SKIP_SANITY_CHECK=1 cmake --build $(WEB_BUILD) -j $(JOBS) --target web-client

# The engine's and the system's unit tests built for wasm and run under node (label webunits in
# $(WEB_BUILD)): what the browser build's C++ library lacks fails here. make test calls it.
web-test-units: web-build
	NODE_PATH=/usr/share/nodejs EMCC_SKIP_SANITY_CHECK=1 cmake --build $(WEB_BUILD) -j $(JOBS) --target web_test_units
	cd $(WEB_BUILD) && NODE_PATH=/usr/share/nodejs ctest -L webunits -j $(TEST_JOBS) --output-on-failure --timeout 300

# The browser platform parts (fetch, stored files across a reload, movies, sound, the page's
# paste and the opener) in headless Chromium, through a small program of their own that the web
# build links against its own engine library.
web-test-platform: web-build
	NODE_PATH=/usr/share/nodejs EMCC_SKIP_SANITY_CHECK=1 cmake --build $(WEB_BUILD) -j $(JOBS) --target web_platform_check
	tests/web/platform/run-platform-check --no-build --web-build $(WEB_BUILD)

# Each libFuzzer target for FUZZ_SECONDS, built with clang; new inputs go to $(FUZZ_BUILD)/corpus,
# crashes to $(FUZZ_BUILD)/artifacts. A crash found belongs in fuzz/<target>/corpus once mended.
$(FUZZ_BUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GEN) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVANTOR_FUZZ=ON -DBUILD_TESTING=OFF -DVANTOR_BENCH=OFF

fuzz: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(patsubst fuzz/%/,fuzz_%,$(sort $(dir $(wildcard fuzz/*/corpus))))
	@scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Rewrites the reference pictures of the picture tests from what the build draws now (look at
# them before committing); a failing comparison leaves actual and difference images in
# $(BUILD)/tests/picture-failures/.
update-references: build
	cd $(BUILD) && VANTOR_UPDATE_REFERENCES=1 ctest -j $(JOBS) --output-on-failure -R 'Picture|Render' --timeout 300

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@scripts/run-benchmarks $(BUILD)

# Every C++ source the repository tracks, so a folder that does not exist yet is no error.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

format:
	clang-format -i $(FORMAT_FILES)

format-check: deps
	@echo "clang-format --dry-run --Werror on $(words $(FORMAT_FILES)) tracked sources"
	@clang-format --dry-run --Werror $(FORMAT_FILES)
	scripts/check-layers

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
