# Sourced by the benchmarks: `bench_scratch NAME` makes the scratch folder
# $work (/tmp/velloria-NAME-XXXXXX) and the list $pids of what the script
# starts; both are ended and removed when the script exits, however it does.
bench_scratch() {
  work="$(mktemp -d "/tmp/velloria-$1-XXXXXX")"
  pids=()
  trap bench_cleanup EXIT
}

bench_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
