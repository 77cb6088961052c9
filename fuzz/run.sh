#!/usr/bin/env bash
# Runs every fuzz target for its share of the time.
#   fuzz/run.sh BUILDDIR SECONDS
# Seeds come from fuzz/corpus (read only); what the fuzzer finds is kept in
# fuzz/corpus-work/<target>. A crashing input is written to fuzz/regressions/
# under the prefix its target replays ("load-vN-..." or "cli-..."), where a
# normal build's `make test` replays it from then on. Exits 1 when any target
# crashed.
#
# The memory limit is one a gzip bomb or a file of lap markers breaks when
# the reader's bounds fail: inputs of up to 64 KiB inflate to 64 MiB at most,
# and the reader refuses them after 16 MiB and four times that in objects.
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILDDIR SECONDS" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)" || exit 2
total="$2"
targets=(load_v0 load_v1 load_v3 load_v4 cli_v0)
share=$(( total / ${#targets[@]} ))
[ "$share" -lt 1 ] && share=1

mkdir -p "$root/fuzz/regressions"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0}"
status=0
for t in "${targets[@]}"; do
  target="$build/fuzz/fuzz_$t"
  if [ ! -x "$target" ]; then
    echo "missing $target (build the fuzz_load target first)" >&2
    exit 2
  fi
  case "$t" in
    load_*) prefix="load-${t#load_}-" ;;
    *) prefix="cli-" ;;
  esac
  work="$root/fuzz/corpus-work/$t"
  mkdir -p "$work"
  seeds="$root/fuzz/corpus"
  [ "$t" = cli_v0 ] && seeds="$root/fuzz/corpus-cli"
  echo "== fuzz_$t for ${share}s"
  start=$(date +%s)
  if ! "$target" "$work" "$seeds" \
      -dict="$root/fuzz/vcr.dict" \
      -max_len=65536 -timeout=20 -rss_limit_mb=1024 -malloc_limit_mb=256 \
      -max_total_time="$share" -print_final_stats=1 \
      -artifact_prefix="$root/fuzz/regressions/$prefix"; then
    echo "fuzz_$t found a crash: see fuzz/regressions/$prefix*" >&2
    status=1
  fi
  echo "== fuzz_$t ran $(( $(date +%s) - start ))s"
done
exit $status
