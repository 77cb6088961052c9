#!/usr/bin/env bash
# The Windows build writes the same replay files as the Linux build: both
# programs extract every driver's fastest lap and merge laps of a generated
# race (large enough to be compressed in pieces on several threads), and the
# files must be equal byte for byte.
#
#   same_bytes_test.sh LINUX_PROGRAM WINDOWS_PROGRAM WINE64 QUORVEL_GEN
set -euo pipefail
linux=$1
windows=$2
wine=$3
gen=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$gen" --quiet --drivers 24 --minutes 12 "$work/race.vcr"
merge_args=(-merge -sync stagger -interval 7)
for lap in 2 3 4 5; do merge_args+=(-input "$work/race.vcr" -lap "$lap"); done

mkdir "$work/linux" "$work/windows"
"$linux" -input "$work/race.vcr" -output "$work/linux/out.vcr" -fastest -log "$work/linux/log" >/dev/null 2>&1 ||
  { echo "the Linux extraction failed:"; cat "$work/linux/log"; exit 1; }
"$linux" "${merge_args[@]}" -output "$work/linux/merged.vcr" -log "$work/linux/log" >/dev/null 2>&1 ||
  { echo "the Linux merge failed:"; cat "$work/linux/log"; exit 1; }
"$wine" "$windows" -input "$work/race.vcr" -output "$work/windows/out.vcr" -fastest -log "$work/windows/log" \
  >/dev/null 2>&1 || { echo "the Windows extraction failed:"; cat "$work/windows/log"; exit 1; }
"$wine" "$windows" "${merge_args[@]}" -output "$work/windows/merged.vcr" -log "$work/windows/log" >/dev/null 2>&1 ||
  { echo "the Windows merge failed:"; cat "$work/windows/log"; exit 1; }

# The merge must be large enough for the compressor's pieces.
size=$(gzip -l "$work/linux/merged.vcr" | awk 'NR == 2 { print $2 }')
[ "$size" -gt $((4 << 20)) ] || { echo "the merged replay inflates to $size bytes only"; exit 1; }

count=0
failed=0
for f in "$work"/linux/*.vcr; do
  name=$(basename "$f")
  count=$((count + 1))
  if [ ! -f "$work/windows/$name" ]; then
    echo "the Windows build wrote no $name"
    failed=1
  elif ! cmp -s "$f" "$work/windows/$name"; then
    echo "$name differs: $(cmp "$f" "$work/windows/$name" 2>&1 | head -n1)"
    failed=1
  fi
done
[ "$(ls "$work"/windows/*.vcr | wc -l)" -eq "$count" ] || { echo "the builds wrote different files"; failed=1; }
[ "$count" -ge 25 ] || { echo "only $count files written"; failed=1; }
[ $failed = 0 ] && echo "$count files, the same bytes"
exit $failed
