# Two entry points: `make demo` and `make test`. Both install what they need first.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 20
CMAKE_WERROR ?= ON

.PHONY: deps build test unit-tests asan fuzz demo clean package

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DMIRELO_WERROR=$(CMAKE_WERROR)
	cmake --build $(BUILD) -j $(JOBS)

unit-tests: build
	bash scripts/with-test-db.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

# The non-window libraries and their tests under AddressSanitizer + UndefinedBehaviorSanitizer.
asan: deps
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DMIRELO_BUILD_UI=OFF -DMIRELO_SANITIZE=ON \
	      -DMIRELO_BENCH=OFF -DMIRELO_WERROR=$(CMAKE_WERROR) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  bash scripts/with-test-db.sh ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS) --timeout 600

# Reply validation and reply assembly fuzzed for a short fixed time.
fuzz: deps
	CXX=clang++ CC=clang cmake -S . -B $(BUILD_FUZZ) -G Ninja -DMIRELO_BUILD_UI=OFF -DMIRELO_FUZZ=ON \
	      -DMIRELO_TESTS=ON -DMIRELO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_reply
	bash scripts/run-fuzzers.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

test: unit-tests asan fuzz

demo: build
	bash scripts/demo.sh $(BUILD)

# The .deb (CPack), built for the prefix /usr in a build folder of its own.
BUILD_PACKAGE ?= build-package
package: deps
	cmake -S . -B $(BUILD_PACKAGE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	      -DMIRELO_TESTS=OFF -DMIRELO_BENCH=OFF -DMIRELO_WERROR=$(CMAKE_WERROR)
	cmake --build $(BUILD_PACKAGE) -j $(JOBS)
	cd $(BUILD_PACKAGE) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_PACKAGE)
