# The two commands of the README: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all play test build configure clean

all: build

# The compiler's and linker's flags, as a packager passes them (Debian's
# dpkg-buildflags), reach CMake each time it is run, so a later make with
# new ones builds with those, not with the ones cached by the first. A flag
# variable not given at all leaves the cached value as it is.
pass = $(if $(filter-out undefined default,$(origin $(1))),'-D$(2)=$(subst ','\'',$($(1)))')
FLAGS_TO_CMAKE = $(call pass,CPPFLAGS,ORLESK_CPPFLAGS) $(call pass,CFLAGS,CMAKE_C_FLAGS) \
                 $(call pass,CXXFLAGS,CMAKE_CXX_FLAGS) $(call pass,LDFLAGS,CMAKE_EXE_LINKER_FLAGS)

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(FLAGS_TO_CMAKE) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds the game alone and plays in play/, a copy of the bundled world, so
# the player file stays out of data/.
# It prints nothing but the game: the build's lines are shown only if it fails.
play: configure
	@log=$$(cmake --build $(BUILD) -j $(JOBS) --target orlesk 2>&1) || { printf '%s\n' "$$log" >&2; exit 1; }
	@mkdir -p play
	@cp data/*.dat play/
	@# The game leaves with status 1 by design; only other codes are failures.
	@# Ctrl-C is the game's to answer: the shell waits for it to leave instead
	@# of dying at once, so make sees no interrupted recipe.
	@trap : INT QUIT; cd play && $(abspath $(BUILD))/orlesk || [ $$? -eq 1 ]

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
