#!/usr/bin/env bash
# Whole-process instruction counts, side by side in one run, for a 224-word
# recording: quorin itself, quorin-inspect's checks and exports, cp copying
# the recording (the yardstick), and objcopy turning the same 32 KB image into
# S-records. With GNU time on the machine, also each inspector run's peak
# memory against cp's. Usage: bench/measure.sh [build-dir]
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
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
peak_kb() {
  if [ -x /usr/bin/time ]; then /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 || true; else echo -; fi
}

inspect="$build/quorin-inspect"
runs=(
  "quorin full224 1080|$build/quorin full224 1080"
  "cp full224.s0 copy.s0|cp full224.s0 copy.s0"
  "objcopy -I binary -O srec image.bin image.srec|objcopy -I binary -O srec image.bin image.srec"
  "quorin-inspect full224.s0|$inspect full224.s0"
  "quorin-inspect --words full224.s0|$inspect --words full224.s0"
  "quorin-inspect --svf out.svf full224.s0|$inspect --svf out.svf full224.s0"
  "quorin-inspect --xsvf out.xsvf full224.s0|$inspect --xsvf out.xsvf full224.s0"
  "quorin-inspect --vcd out.vcd full224.s0|$inspect --vcd out.vcd full224.s0"
)
cp_count=$(count cp full224.s0 copy.s0)
cp_peak=$(peak_kb cp full224.s0 copy.s0)
printf '%-48s %12s %8s %10s\n' "command" "instructions" "x cp" "peak KB"
for run in "${runs[@]}"; do
  name=${run%%|*}
  command=${run#*|}
  # shellcheck disable=SC2086
  n=$(count $command)
  # shellcheck disable=SC2086
  peak=$(peak_kb $command)
  awk -v name="$name" -v n="$n" -v c="$cp_count" -v p="$peak" \
    'BEGIN { printf "%-48s %12d %8.2f %10s\n", name, n, n / c, p }'
done
echo "cp's peak: $cp_peak KB; outputs: $(stat -c '%n %s' out.svf out.xsvf out.vcd 2>/dev/null | tr '\n' ' ')"
