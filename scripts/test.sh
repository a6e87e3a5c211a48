#!/usr/bin/env bash
# Builds and runs every test, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the threaded tests under ThreadSanitizer.
# Exits non-zero on the first failure.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/setup.sh"

# --fuzz: build the configuration fuzz targets with clang and run each for two
# minutes on its committed seed corpus, then stop. Any sanitizer report, undefined
# behaviour included, ends the run with a failure.
if [[ "${1:-}" == "--fuzz" ]]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  fuzz_flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$fuzz_flags" -DTARVEN_FUZZ=ON \
    -DTARVEN_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-fuzz" -j "$jobs" \
    --target StartupConfigFuzzer DatabaseConfigFuzzer ApplicationConfigFuzzer
  corpus="$root/tests/config/fuzz/corpus"
  for reader in Startup Database Application; do
    seeds="$corpus/${reader,,}"
    work=$(mktemp -d)
    echo "== fuzz: ${reader}ConfigFuzzer"
    (cd "$work" && "$root/build-fuzz/tests/config/fuzz/${reader}ConfigFuzzer" \
      -max_total_time=120 -print_final_stats=1 "$work" "$seeds")
    rm -rf "$work"
  done
  echo "== fuzz targets ran clean"
  exit 0
fi

run_suite() {
  local dir=$1 label=$2
  shift 2
  echo "== $label: build ($dir)"
  cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
  echo "== $label: ctest"
  (cd "$root/$dir" && ctest --output-on-failure --no-tests=error -j "$jobs" ${CTEST_LABEL:+-L "$CTEST_LABEL"})
}

run_suite build "default" -DCMAKE_BUILD_TYPE=RelWithDebInfo

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan "ASan+UBSan" -DCMAKE_BUILD_TYPE=Debug -DTARVEN_SANITIZE=address -DTARVEN_BUILD_BENCH=OFF

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
CTEST_LABEL=threaded run_suite build-tsan "TSan" -DCMAKE_BUILD_TYPE=Debug -DTARVEN_SANITIZE=thread -DTARVEN_BUILD_BENCH=OFF

echo "== all test suites passed"
