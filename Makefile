# The two commands of the README: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all play test build clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Plays in play/, a copy of the bundled world, so the player file stays out of data/.
play: build
	@mkdir -p play
	@cp data/*.dat play/
	@# The game leaves with status 1 by design; only other codes are failures.
	@cd play && ../$(BUILD)/orlesk || [ $$? -eq 1 ]

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
