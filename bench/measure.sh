#!/usr/bin/env bash
# Whole-process instruction counts, side by side in one run, for a 224-word
# recording: quorin itself, cp copying its output, and objcopy turning the
# same 32 KB image into S-records. Usage: bench/measure.sh [build-dir]
set -euo pipefail
build=$(realpath "${1:-build}")
root=$(realpath "$(dirname "$0")/..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$root/examples/full224.stk" .
"$build/quorin" full224 1080
objcopy -I srec -O binary full224.s0 image.bin

count() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
q=$(count "$build/quorin" full224 1080)
c=$(count cp full224.s0 copy.s0)
o=$(count objcopy -I binary -O srec image.bin image.srec)
printf '%-44s %12s\n' "command" "instructions"
printf '%-44s %12d\n' "quorin full224 1080" "$q" "cp full224.s0 copy.s0" "$c" \
  "objcopy -I binary -O srec image.bin image.srec" "$o"
awk -v q="$q" -v c="$c" -v o="$o" 'BEGIN { printf "quorin / cp = %.2f, quorin / objcopy = %.2f\n", q / c, q / o }'
