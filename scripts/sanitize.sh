#!/bin/sh
# Checked runs: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (gcc), then each fuzz target of tests/fuzz
# (clang, libFuzzer) for FUZZ_SECONDS seconds, all at once. Any finding fails,
# and so does a compiler warning (TRELON_WERROR=OFF lets warnings pass).
#   sh scripts/sanitize.sh [suite] [fuzz]     (both without an argument)
# SANITIZE_BUILD_DIR and FUZZ_BUILD_DIR override the two build folders; new
# inputs and findings of the fuzz targets go to $FUZZ_BUILD_DIR/findings.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
suite_build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
fuzz_build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
steps=${*:-suite fuzz}
jobs=$(nproc)

"$root/scripts/install-deps.sh"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="print_suppressions=0"

for step in $steps; do
  case $step in
  suite)
    cmake -S "$root" -B "$suite_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELON_SANITIZE=ON \
      -DTRELON_WERROR="${TRELON_WERROR:-ON}" >/dev/null
    cmake --build "$suite_build" -j"$jobs"
    (cd "$suite_build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")
    ;;
  fuzz)
    cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTRELON_FUZZ=ON -DTRELON_WERROR="${TRELON_WERROR:-ON}" >/dev/null
    cmake --build "$fuzz_build" -j"$jobs" --target trelon_fuzzers
    out=$fuzz_build/findings
    corpus=$root/tests/fuzz/corpus
    pids=""
    for target in xml zip recordimport branchmerge numbers; do
      rm -rf "$out/$target"
      mkdir -p "$out/$target/new"
      dict=""
      case $target in xml | recordimport | branchmerge) dict=-dict=$root/tests/fuzz/xml.dict ;; esac
      # New inputs go to the first folder, never into the committed corpus.
      "$fuzz_build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$out/$target/" $dict "$out/$target/new" "$corpus/$target" \
        >"$out/$target/log" 2>&1 &
      pids="$pids $!:$target"
    done
    failed=""
    for p in $pids; do
      if ! wait "${p%%:*}"; then failed="$failed ${p#*:}"; fi
    done
    for target in xml zip recordimport branchmerge numbers; do
      echo "fuzz_$target: $(grep -m1 '^stat::number_of_executed_units' "$out/$target/log" || echo 'no statistics')"
    done
    if [ -n "$failed" ]; then
      for target in $failed; do
        echo "=== fuzz_$target found a fault; the input is kept in $out/$target/"
        tail -n 60 "$out/$target/log"
      done
      exit 1
    fi
    ;;
  *)
    echo "unknown step: $step (suite, fuzz)" >&2
    exit 2
    ;;
  esac
done
