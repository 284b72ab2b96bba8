# CI builds with warnings as errors; a folder of its own keeps that switch from rebuilding
# everything in the folders that `make run` and `make test` use without it.
CI_SUFFIX := $(if $(CI),-ci)
BUILD ?= build$(CI_SUFFIX)
SANITIZE_BUILD ?= build-sanitize$(CI_SUFFIX)
TSAN_BUILD ?= build-tsan$(CI_SUFFIX)
JOBS ?= $(shell nproc)
TEST_JOBS ?= $(JOBS)
# A fresh clone in another folder reuses the compiler cache: paths count relative to the project,
# and the cache holds every lane.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE := 20G
WERROR := $(if $(CI),ON,OFF)
# CI builds from scratch, where precompiled headers save most; ccache must be told to take them.
# CI builds also leave out the full debug information, which changes no code and costs a quarter
# of such a build; the sanitizer lanes keep the line tables their reports need.
PCH := $(if $(CI),ON,OFF)
ifdef CI
export CCACHE_SLOPPINESS := pch_defines,time_macros
MAIN_FLAGS := -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
SANITIZE_FLAGS := -O1 -gline-tables-only
TSAN_FLAGS := -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
else
SANITIZE_FLAGS := -O1 -g
endif

.PHONY: all deps configure build build-run run test sanitize-configure test-sanitize test-tsan install-check \
  format format-check bench fuzz

all: build

deps:
	@tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA3_WERROR=$(WERROR) \
	  -DVELMORA3_PCH=$(PCH) $(MAIN_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# What `make run` starts: the program (its program and template files and recovery packages come
# with it), the instrument simulator and the demo update server; and every other program that
# `cmake --install` installs, so that an install works after `make run` alone. The tests are left
# to `make test`.
RUN_TARGETS := velmora3 tovimar velmora3-sim velmora3-update-server

build-run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)

run: build-run
	tools/run.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(TEST_JOBS)

# The logic libraries again under AddressSanitizer and UndefinedBehaviorSanitizer (the benchmarks
# run from the main build only). The build is clang's, so that the libFuzzer targets of fuzz/
# come from the same objects (`make fuzz`); -O1 keeps both the tests and the fuzzing quick.
# Warnings stay warnings here: clang warns about things g++ does not, and the g++ builds hold
# the line.
sanitize-configure: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="$(SANITIZE_FLAGS)" -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DVELMORA3_GUI=OFF -DVELMORA3_SANITIZE=ON -DVELMORA3_FUZZ=ON \
	  -DVELMORA3_BENCHES=OFF -DVELMORA3_PCH=$(PCH)

test-sanitize: sanitize-configure
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(TEST_JOBS)

# The logic libraries again under ThreadSanitizer, optimised as TSan advises (it runs slowly
# enough as it is). The test programs run already at build time (test discovery), so both the
# build and ctest run without address-space randomisation: the TSan of g++ 12 expects the
# memory layout of older kernels and dies with "unexpected memory mapping" where the kernel
# randomises mmap with more bits (vm.mmap_rnd_bits > 28). Where setarch -R is not allowed the
# programs run as they are.
NO_ASLR := $(shell setarch $(shell uname -m) -R true 2>/dev/null && echo setarch $(shell uname -m) -R)
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA3_GUI=OFF \
	  -DVELMORA3_TSAN=ON -DVELMORA3_WERROR=$(WERROR) -DVELMORA3_BENCHES=OFF -DVELMORA3_PCH=$(PCH) \
	  $(TSAN_FLAGS)
	$(NO_ASLR) cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS="second_deadlock_stack=1 $(TSAN_OPTIONS)" \
	  $(NO_ASLR) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(TEST_JOBS)

# Installs the build into a temporary prefix and starts the installed program from there; what
# the install takes is first built again from the targets of `make run` alone.
install-check: build
	tools/install-check.sh $(BUILD) "$(RUN_TARGETS)"

# Image sending through the engine against a bare write/read loop, at two rates (about 5 minutes);
# the engine's share of the bare loop's ratio should be 0.97 or more. Then the firmware download and
# unpacking against plain libcurl and minizip loops (seconds).
bench: build
	$(BUILD)/tests/update/bench_image_send
	$(BUILD)/tests/update/bench_server_download
	$(BUILD)/tests/core/bench_xml_settings
	$(BUILD)/tests/core/bench_mail
	$(BUILD)/tests/reports/bench_datalogger_reports
	$(BUILD)/tests/reports/bench_regulatory_reports
	$(BUILD)/tests/measure/bench_monitor_panels
	$(BUILD)/tests/ui/bench_terminal
	$(BUILD)/tests/ui/bench_nimbo_dialog
	$(BUILD)/tests/ui/bench_report_roads
	$(BUILD)/tests/ui/bench_text_editor
	$(BUILD)/tests/ui/bench_plan_transfer
	$(BUILD)/tests/ui/bench_plan_display
	$(BUILD)/tests/ui/bench_gui_stalls
	$(BUILD)/tests/resources/bench_ftp_download
	$(BUILD)/tests/resources/bench_resource_transfer

# The libFuzzer targets of fuzz/, from the sanitizer build, each run for FUZZ_SECONDS, JOBS of
# them at a time; what they find is kept under $(SANITIZE_BUILD)/fuzz-crashes/<target>/.
FUZZ_SECONDS ?= 180
fuzz: sanitize-configure
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target fuzz_targets
	fuzz/run.sh $(SANITIZE_BUILD) $(FUZZ_SECONDS) $(JOBS)

format: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
