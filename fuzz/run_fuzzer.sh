#!/usr/bin/env bash
# Runs the dialogue fuzzer for a bounded time from the seed corpus. On a
# finding it prints the reproducer input and fails.
# Usage: run_fuzzer.sh FUZZER SEED_CORPUS WORK_DIR
set -uo pipefail

fuzzer=$1 seeds=$2 work=$3
seconds=${FUZZ_SECONDS:-60}
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
cp "$seeds"/* "$work/corpus/"

"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" 2>&1 | tee "$work/log" |
    grep -E '^#[0-9]+.*(INITED|DONE)|^(==|SUMMARY|dialogue fuzzer|stat::number_of_executed_units|stat::peak_rss)'
status=${PIPESTATUS[0]}

findings=("$work/findings"/*)
if [ "$status" -ne 0 ] || [ -e "${findings[0]}" ]; then
    tail -n 60 "$work/log"
    for finding in "${findings[@]}"; do
        [ -e "$finding" ] || continue
        echo "reproducer $(basename "$finding") ($(wc -c <"$finding") bytes), as hex:"
        od -An -tx1 -v "$finding"
    done
    echo "fuzz: FAILED"
    exit 1
fi
echo "fuzz: passed ($seconds s, corpus of $(find "$work/corpus" -type f | wc -l) inputs)"
