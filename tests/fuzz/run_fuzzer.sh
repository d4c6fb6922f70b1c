#!/usr/bin/env bash
# run_fuzzer.sh FUZZER CORPUS_DIR SEED_DIR [FLAG...]: a bounded fuzzing run;
# later flags override the defaults.
set -euo pipefail
fuzzer=$1 corpus=$2 seeds=$3
mkdir -p "$corpus"
cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
exec "$fuzzer" "$corpus" -max_total_time="${VELLORIA_FUZZ_SECONDS:-60}" -max_len=65536 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "${@:4}"
