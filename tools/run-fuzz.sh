#!/usr/bin/env bash
# tools/run-fuzz.sh <fuzz build dir> <seconds>
# Replays every regression input of each fuzz target, then fuzzes it for the
# given time starting from its seed corpus. Any crash fails the run; the
# crashing input is left in the build folder to become a regression fixture.
set -euo pipefail
bindir=$1
seconds=$2
src=$(cd "$(dirname "$0")/.." && pwd)/fuzz
shopt -s nullglob
targets=("$bindir"/fuzz_*)
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "fuzz: no targets yet"
  exit 0
fi
passed=0
for bin in "${targets[@]}"; do
  [[ -x "$bin" ]] || continue
  name=${bin##*/fuzz_}
  work="$bindir/work-$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  if compgen -G "$src/regressions/$name/*" >/dev/null; then
    "$bin" -runs=0 "$src/regressions/$name"/* >"$work/replay.log" 2>&1 || {
      cat "$work/replay.log"; echo "fuzz $name: a regression input fails"; exit 1; }
  fi
  seeds=()
  [[ -d "$src/corpus/$name" ]] && seeds+=("$src/corpus/$name")
  "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "${seeds[@]}" >"$work/fuzz.log" 2>&1 || {
      tail -n 40 "$work/fuzz.log"; echo "fuzz $name: crash, input in $work/artifacts"; exit 1; }
  echo "fuzz $name: ok ($(grep -c . "$work/fuzz.log" || true) log lines)"
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, 0 failed"
