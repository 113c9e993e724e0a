# Two commands for a fresh Debian 12 machine:
#   make run    installs the dependencies, builds the launcher alone and starts it
#   make test   installs the dependencies, builds everything and runs all tests
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build launcher run test shots bench test-asan test-tsan fuzz windows test-windows format-check check-locks package test-package release test-release

# Released files carry the last commit's time instead of the time they were made; read once,
# so that every step of one run dates its files alike.
ifndef SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH := $(shell git log -1 --format=%ct 2>/dev/null)
endif
ifneq ($(SOURCE_DATE_EPOCH),)
export SOURCE_DATE_EPOCH
endif

deps:
	bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone, without the tests and benchmarks: $(BUILD)/trellic-launcher.
launcher: configure
	cmake --build $(BUILD) -j $(JOBS) --target trellic-launcher

run: launcher
	./$(BUILD)/trellic-launcher

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Renders every screen into shots/ as PNG pictures, headless.
shots: launcher
	SDL_VIDEODRIVER=dummy ./$(BUILD)/trellic-launcher -shots shots

bench: build
	for b in $(BUILD)/bench/*_bench; do $$b; done

# AddressSanitizer with UndefinedBehaviorSanitizer over the whole test suite.
test-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRELLIC_BENCH=OFF -DTRELLIC_SANITIZE=address,undefined
	cmake --build build-asan -j $(JOBS)
	cd build-asan && UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS="suppressions=$(CURDIR)/scripts/lsan-suppressions.txt" ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer over the tests that run threads: by default the whole suite, which takes
# about a minute; TSAN_TESTS='^(Queue|Run|Proc)\.' picks a part.
TSAN_TESTS ?= .
test-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRELLIC_BENCH=OFF -DTRELLIC_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/scripts/tsan-suppressions.txt" \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# The program built with clang and its lock analysis (-Wthread-safety), every warning an error:
# the fields that `mu` guards are touched only with it held. The tests are built as well, so
# that they keep compiling with clang.
check-locks: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-locks -G Ninja -DTRELLIC_BENCH=OFF -DTRELLIC_CHECK_LOCKS=ON $(CMAKE_FLAGS)
	cmake --build build-locks -j $(JOBS)

# Every libFuzzer target for FUZZ_SECONDS each, from the committed seeds in fuzz/corpus/.
FUZZ_SECONDS ?= 30
fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLIC_TESTS=OFF -DTRELLIC_BENCH=OFF -DTRELLIC_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	bash scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# The whole launcher for Windows, cross-compiled with MinGW-w64 into one self-contained program:
# $(WINAPP)/trellic-launcher.exe. Its libraries are built once per machine from Debian's source
# packages (scripts/mingw-deps.sh, about half an hour of processor time; the folder is kept in
# ~/.cache). The program carries no debug information: Windows' debuggers cannot read MinGW's,
# and a fault's report names module offsets. It is the released program: no path of this
# machine and no time of the build inside it (see `make release`).
WINAPP ?= build-windows-app
windows:
	bash scripts/install-deps.sh scripts/deps-windows.txt
	prefix="$$(bash scripts/mingw-deps.sh)" && \
	  utf8proc="$$(bash scripts/debian-source.sh utf8proc $(WINAPP)/sources)" && \
	  cmake -S . -B $(WINAPP) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-posix.cmake \
	    -DTRELLIC_MINGW_PREFIX="$$prefix" -DTRELLIC_UTF8PROC_SOURCE="$$utf8proc" \
	    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DTRELLIC_REPRODUCIBLE=ON \
	    -DTRELLIC_TESTS=OFF -DTRELLIC_BENCH=OFF -DCMAKE_EXE_LINKER_FLAGS=-s $(CMAKE_FLAGS)
	cmake --build $(WINAPP) -j $(JOBS)

# The Windows units cross-compiled with MinGW-w64 and tested under Wine (a prefix of its own in
# the build folder, made on the first run), and the whole Windows program run under Wine and
# compared with the Linux program (built in $(BUILD), with the two helper programs its tests use).
WINBUILD ?= build-windows
test-windows: windows configure
	cmake --build $(BUILD) -j $(JOBS) --target trellic-launcher trellic-test-code-host trellic-test-png-diff
	cmake -S tests-windows -B $(WINBUILD) -G Ninja \
	  -DTRELLIC_UTF8PROC_SOURCE="$$(bash scripts/debian-source.sh utf8proc $(WINBUILD)/sources)" \
	  -DTRELLIC_WINDOWS_APP="$(CURDIR)/$(WINAPP)/trellic-launcher.exe" -DTRELLIC_HOST_BUILD="$(CURDIR)/$(BUILD)"
	cmake --build $(WINBUILD) -j $(JOBS)
	bash tests-windows/run-tests.sh $(WINBUILD) -j $(JOBS)

# The Debian package: $(PKGBUILD)/trellic-launcher_<version>_<arch>.deb, the program built with
# Debian's hardening flags and stripped, with its desktop entry, AppStream metadata, icons,
# manual page and notices. The program is compiled without debug information, which the package
# would not carry: the build id that the linker computes over all it writes then depends on the
# code alone, not on how a compiler cache spelled the source files' names.
PKGBUILD ?= build-package
package: deps
	bash scripts/install-deps.sh scripts/deps-package.txt
	eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
	  cmake -S . -B $(PKGBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
	    -DCMAKE_INSTALL_PREFIX=/usr -DTRELLIC_TESTS=OFF -DTRELLIC_BENCH=OFF -DTRELLIC_REPRODUCIBLE=ON \
	    -DTRELLIC_SOURCE_DATE_EPOCH="$(SOURCE_DATE_EPOCH)" \
	    -DCMAKE_CXX_FLAGS="$$CPPFLAGS $$(echo " $$CXXFLAGS " | sed 's/ -g / /g')" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$LDFLAGS" $(CMAKE_FLAGS)
	cmake --build $(PKGBUILD) -j $(JOBS)
	bash scripts/make-deb.sh $(PKGBUILD)

# The package checked, then (as root) installed with apt-get, run, purged and looked for.
test-package: package
	bash tests-release/package.sh $(PKGBUILD)

# The release's files in $(DIST): the Windows program in a zip with its readme and notices, the
# Debian package, the start screen's picture for the package's metadata, and SHA256SUMS. The
# artefacts are those of `make windows` and `make package`, rebuilt only where sources changed.
DIST ?= dist
release: windows package
	bash scripts/make-release.sh $(WINAPP) $(PKGBUILD) $(DIST)

# The release's files checked, and the Windows program built a second time from a copy of the
# checkout in another folder, which must give the same bytes.
test-release: release
	bash tests-release/release.sh $(DIST) $(WINAPP)
	bash tests-release/windows-twice.sh $(WINAPP)

# Every C++ file of the project as .clang-format lays it out; names each one that differs.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
