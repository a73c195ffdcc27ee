#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and runs each one, all at once, for a
# bounded time on a copy of its seed corpus; every kept regression input is
# replayed first. Fails on any finding and leaves it in the findings
# directory named at the end.
#
#   fuzz/run.sh [seconds per target] [build directory]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=${2:-$root/build-fuzz-targets}
targets=(group_reader_korvante3 group_reader_korvante_qx records_in_korvante3 records_in_korvante_qx
         program_korvante3 program_korvante_qx)

cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-Werror
cmake --build "$build" -j "$(nproc)"
build=$(cd "$build" && pwd)  # the targets run from directories of their own

work=$(mktemp -d "${TMPDIR:-/tmp}/korvante-fuzz-run-XXXXXX")
status=0
for target in "${targets[@]}"; do
  regressions=("$root/fuzz/regressions/$target"/*)
  if [ -e "${regressions[0]}" ] && ! "$build/$target" "${regressions[@]}" >"$work/$target.replay.log" 2>&1; then
    echo "fuzz: $target fails on a kept regression input"; tail -n 30 "$work/$target.replay.log"; status=1
  fi
done

for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus" "$work/$target/findings"
  cp "$root/fuzz/corpus/$target/"* "$work/$target/corpus/"
  # -timeout lies above the whole-program harness's own limit of 10 s a run.
  (cd "$work/$target/findings" &&
   exec "$build/$target" -max_total_time="$seconds" -timeout=30 -max_len=4096 -print_final_stats=1 \
     "$work/$target/corpus" >"$work/$target/log" 2>&1) &
done
for target in "${targets[@]}"; do
  wait -n || status=1
done

for target in "${targets[@]}"; do
  log="$work/$target/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
  echo "fuzz: $target: ${runs:-?} runs, ${cov:-cov: ?} of $(grep -o '([0-9]* PCs)' "$log" | head -n 1 | tr -d '()')"
  if [ -n "$(ls -A "$work/$target/findings")" ]; then
    echo "fuzz: $target found: $(ls "$work/$target/findings")"; tail -n 40 "$log"; status=1
  fi
done

if [ "$status" -ne 0 ]; then
  echo "fuzz: findings are in $work; keep each one in fuzz/regressions/<target>/ once fixed"
  exit 1
fi
rm -rf "$work"
echo "fuzz: no findings"
