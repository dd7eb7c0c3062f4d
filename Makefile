# The two commands of the README: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all play test build configure clean

all: build

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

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
