# Newcomers: `make run` starts the application, `make test` runs every test suite.
# Both install what is missing first (Debian packages through apt, npm packages).

BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: setup build web native run check-display service test bench lint clean

setup:
	@bash scripts/setup.sh

web:
	cd web && npm run --silent build

native:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

build: setup
	@$(MAKE) --no-print-directory web
	@$(MAKE) --no-print-directory native

# The display is checked first, so that a run without one stops before the long build.
run: check-display build
	@bash scripts/run.sh $(BUILD)/app/vantrel-orvane

check-display:
	@bash scripts/check-display.sh

# The local Vantrel service alone, in the foreground (ORVANE_SERVICE_PORT overrides port 8000).
service: setup
	cd service && exec node --import tsx src/main.ts

test: build
	@bash scripts/test.sh

bench: setup
	@$(MAKE) --no-print-directory web
	@$(MAKE) --no-print-directory native CMAKE_FLAGS="$(CMAKE_FLAGS) -DORVANE_BENCH=ON"
	@bash scripts/bench.sh

# clang-tidy over src/ (with the compile commands of the native build; make test runs it too),
# then ESLint of web/ and service/.
lint: native
	@bash scripts/clang-tidy.sh $(BUILD) $(JOBS)
	cd web && npm run --silent lint
	@test -f service/package.json && grep -q '"lint"' service/package.json || { echo "service/ has no lint script" >&2; exit 1; }
	cd service && npm run --silent lint

clean:
	rm -rf $(BUILD) web/dist
