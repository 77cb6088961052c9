#!/usr/bin/env bash
# Rebuilds the seed corpus fuzz/corpus from generated replays.
#   fuzz/make-corpus.sh QUORVEL_GEN
# Every seed starts with the byte fuzz_load reads as its mode: 0 the file as
# it is, 1 content to be gzip-wrapped, 2 content to be zlib-wrapped.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 PATH/TO/quorvel-gen" >&2
  exit 2
fi
gen="$1"
out="$(cd "$(dirname "$0")" && pwd)/corpus"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
rm -rf "$out"
mkdir -p "$out"

seed() {  # seed NAME MODE FILE
  { printf "\\x$(printf %02x "$2")"; cat "$3"; } > "$out/$1"
}

# Two cars at one slice a second for 230 s: an out-lap and one timed lap each.
small=(--drivers 2 --rate 1 --seconds 230 --quiet)
for v in 0 1 4; do  # variant 3 writes the same bytes as 1
  "$gen" "${small[@]}" --variant "$v" --plain "$tmp/plain-v$v.vcr"
  "$gen" "${small[@]}" --variant "$v" "$tmp/gzip-v$v.vcr"
  seed "plain-v$v" 0 "$tmp/plain-v$v.vcr"
  seed "gzip-v$v" 0 "$tmp/gzip-v$v.vcr"
  # The content of a compressed file (dollar sign at byte 38), wrapped by the target.
  cp "$tmp/plain-v$v.vcr" "$tmp/content-v$v.vcr"
  printf '$' | dd of="$tmp/content-v$v.vcr" bs=1 seek=38 conv=notrunc status=none
  seed "content-gzip-v$v" 1 "$tmp/content-v$v.vcr"
done
"$gen" "${small[@]}" --zlib "$tmp/zlib-v0.vcr"
seed zlib-v0 0 "$tmp/zlib-v0.vcr"
seed content-zlib-v0 2 "$tmp/content-v0.vcr"

# Cut short: inside the signature, inside the participants, inside the body,
# and a gzip stream cut in the middle.
head -c 20 "$tmp/plain-v0.vcr" > "$tmp/cut"; seed cut-signature 0 "$tmp/cut"
head -c 150 "$tmp/plain-v0.vcr" > "$tmp/cut"; seed cut-participants 0 "$tmp/cut"
head -c 700 "$tmp/plain-v0.vcr" > "$tmp/cut"; seed cut-body 0 "$tmp/cut"
size=$(stat -c %s "$tmp/gzip-v0.vcr")
head -c $((size / 2)) "$tmp/gzip-v0.vcr" > "$tmp/cut"; seed cut-gzip 0 "$tmp/cut"
ls -l "$out"
du -sh "$out"

# The command-line target's seeds: twelve bytes of choices (the run, a lap or
# driver, the merge's mode, how the file is wrapped, merge rows), then a replay.
cli="$(dirname "$out")/corpus-cli"
rm -rf "$cli"
mkdir -p "$cli"
for r in 0 1 2 3 4 5 6 7; do
  { printf "\\x0$r\\x01\\x09\\x00\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07"; cat "$tmp/plain-v0.vcr"; } > "$cli/plain-run$r"
done
{ printf "\\x00\\x01\\x09\\x01\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07"; cat "$tmp/content-v0.vcr"; } > "$cli/content-gzip"
