# Shortcuts for the scripts: `make run` builds and starts the program, `make test` builds and runs every test.
.PHONY: build run test clean

build:
	@scripts/build.sh

run:
	@scripts/run.sh

test:
	@scripts/test.sh

clean:
	rm -rf build
