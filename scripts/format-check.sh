#!/bin/bash
# Counts the lines of the C++ sources that clang-format (.clang-format) would
# lay out otherwise, and names the files with the most. Changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing (Debian package clang-format)"; exit 1; }
total=0
changed=0
report=""
while IFS= read -r file; do
  lines=$(wc -l <"$file")
  differ=$(clang-format --style=file "$file" | diff "$file" - | grep -c '^<' || true)
  total=$((total + lines))
  changed=$((changed + differ))
  if [ "$differ" -gt 0 ]; then report+="$differ $file"$'\n'; fi
done < <(git ls-files '*.cpp' '*.h' '*.c')
echo "$changed of $total lines differ from .clang-format"
if [ -n "$report" ]; then
  echo "most:"
  printf '%s' "$report" | sort -rn | head -10 | sed 's/^/  /'
fi
