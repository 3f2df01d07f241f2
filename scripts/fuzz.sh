#!/usr/bin/env bash
# Builds the fuzz targets as libFuzzer programs (preset "fuzz": clang,
# AddressSanitizer + UBSan, coverage) and runs each one, printing its
# executions, crashes and new coverage.
#
#   scripts/fuzz.sh [-t seconds | -n runs] [-j workers] [target...]
#
#   -t seconds   time per target (default 180)
#   -n runs      executions per target instead of a time (all workers together)
#   -j workers   processes per target (default 4)
#   target       testrecord probator archive pagescript server (default: all)
#
# Each target starts from its committed seeds (fuzz/corpus/<target>, never
# changed here) and from what earlier runs found (build/fuzz/corpus/<target>).
# Crashing, leaking or hanging inputs land in build/fuzz/findings/<target>/;
# one that shows a fault goes into fuzz/corpus/<target>/ with its fix.
# Needs clang and libclang-rt-14-dev (not in scripts/packages.txt: the tests
# run the corpora without them).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=180
runs=""
workers=4
while getopts "t:n:j:h" option; do
    case "$option" in
    t) seconds=$OPTARG ;;
    n) runs=$OPTARG ;;
    j) workers=$OPTARG ;;
    *) sed -n '2,20p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(testrecord probator archive pagescript server)
fi

for tool in clang++; do
    if ! command -v "$tool" >/dev/null; then
        echo "fuzz.sh: $tool is missing (apt-get install clang libclang-rt-14-dev)" >&2
        exit 1
    fi
done

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$workers" --target "${targets[@]/#/fuzz_}"

build="$root/build/fuzz"
# Scratch files of the targets go to memory where there is some.
scratch_base=/dev/shm
[ -d "$scratch_base" ] && [ -w "$scratch_base" ] || scratch_base="$build"

# "cov: N ft: M corp: K/..." of a libFuzzer status line.
field() { sed -n "s/.* $1: \([0-9]*\).*/\1/p" <<<"$2"; }

status=0
for target in "${targets[@]}"; do
    program="$build/bin/fuzz_$target"
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    logs="$build/logs/$target"
    scratch=$(mktemp -d "$scratch_base/korvan-fuzz-$target.XXXXXX")
    mkdir -p "$corpus" "$findings" "$logs" "$scratch/home" "$scratch/tmp"
    rm -f "$logs"/*.log
    before=$(find "$findings" -type f | wc -l)
    corpus_before=$(find "$corpus" -type f | wc -l)

    options=(-artifact_prefix="$findings/" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1)
    [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
    # Escaping is decided per character: short texts find as much, faster.
    [ "$target" = pagescript ] && options+=(-max_len=1024)
    if [ -n "$runs" ]; then
        options+=(-runs=$(((runs + workers - 1) / workers)))
    else
        options+=(-max_total_time="$seconds")
    fi
    if [ -n "$runs" ]; then
        echo "=== $target: $runs runs, $workers workers"
    else
        echo "=== $target: $seconds s, $workers workers"
    fi
    started=$SECONDS
    (
        cd "$logs"
        env HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" XDG_CONFIG_HOME="$scratch/home/config" \
            XDG_CACHE_HOME="$scratch/home/cache" TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
            ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=0 \
            LSAN_OPTIONS="suppressions=$root/cmake/lsan.supp:print_suppressions=0" \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            "$program" "${options[@]}" -jobs="$workers" -workers="$workers" \
            "$corpus" "$root/fuzz/corpus/$target" >/dev/null 2>&1 || true
    )
    rm -rf "$scratch"

    executions=0
    start_cov="" end_cov=0 start_ft="" end_ft=0
    for log in "$logs"/fuzz-*.log; do
        [ -f "$log" ] || continue
        done_runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)/\1/p' "$log" | tail -1)
        executions=$((executions + ${done_runs:-0}))
        inited=$(grep -m1 'INITED' "$log" || true)
        if [ -n "$inited" ] && [ -z "$start_cov" ]; then
            start_cov=$(field cov "$inited")
            start_ft=$(field ft "$inited")
        fi
        last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
        if [ -n "$last" ]; then
            cov=$(field cov "$last")
            ft=$(field ft "$last")
            [ "${cov:-0}" -gt "$end_cov" ] && end_cov=$cov
            [ "${ft:-0}" -gt "$end_ft" ] && end_ft=$ft
        fi
    done
    after=$(find "$findings" -type f | wc -l)
    corpus_after=$(find "$corpus" -type f | wc -l)
    crashes=$((after - before))
    echo "executions: $executions in $((SECONDS - started)) s"
    echo "crashes:    $crashes (crash, leak, timeout or out-of-memory inputs; in $findings)"
    echo "coverage:   edges ${start_cov:-?} -> $end_cov, features ${start_ft:-?} -> $end_ft, found inputs $corpus_before -> $corpus_after"
    if [ "$crashes" -gt 0 ]; then
        status=1
        grep -h -m3 -E 'ERROR|check failed|runtime error' "$logs"/fuzz-*.log | sed 's/^/  /' || true
    fi
done
exit $status
