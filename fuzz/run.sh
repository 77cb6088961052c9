#!/usr/bin/env bash
# Runs every variant's fuzz target for its share of the time.
#   fuzz/run.sh BUILDDIR SECONDS
# Seeds come from fuzz/corpus (read only); what the fuzzer finds is kept in
# fuzz/corpus-work/vN, crashing inputs in fuzz/crashes/. Exits 1 when any
# target crashed.
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILDDIR SECONDS" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)" || exit 2
total="$2"
variants=(0 1 3 4)
share=$(( total / ${#variants[@]} ))
[ "$share" -lt 1 ] && share=1

mkdir -p "$root/fuzz/crashes"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0}"
status=0
for v in "${variants[@]}"; do
  target="$build/fuzz/fuzz_load_v$v"
  if [ ! -x "$target" ]; then
    echo "missing $target (build the fuzz_load target first)" >&2
    exit 2
  fi
  work="$root/fuzz/corpus-work/v$v"
  mkdir -p "$work"
  echo "== fuzz_load_v$v for ${share}s"
  if ! "$target" "$work" "$root/fuzz/corpus" \
      -dict="$root/fuzz/vcr.dict" \
      -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -max_total_time="$share" -print_final_stats=1 \
      -artifact_prefix="$root/fuzz/crashes/v$v-"; then
    echo "fuzz_load_v$v found a crash: see fuzz/crashes/" >&2
    status=1
  fi
done
exit $status
