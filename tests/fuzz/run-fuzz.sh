#!/usr/bin/env bash
# Builds the fuzzers with clang and runs them in turn for a bounded total time, each seeded
# from its own hand-written inputs. Exits non-zero when any fuzzer finds a crash, hang or
# broken check; the input is left in <build>/crashes/<fuzzer>/ and named in the summary.
#   tests/fuzz/run-fuzz.sh 150                    # seconds in all (the default), shared by weight
#   tests/fuzz/run-fuzz.sh -runs=1000             # or libFuzzer flags, given to each fuzzer
# HOARDWELL_FUZZ_BUILD sets the build folder (default: build-fuzz in the repository).
# HOARDWELL_FUZZ_TARGET picks fuzzers (names separated by commas or blanks), which then share
# the whole time; the default is all of them.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${HOARDWELL_FUZZ_BUILD:-$root/build-fuzz}"

# name, share of the time (weight), longest input, dictionary, seed folder. The RTF reader
# builds documents and has the largest grammar, so it keeps the biggest share.
fuzzers=(
    "fuzz_rtf         5 65536 rtf.dict         $root/tests/fixtures/rtf"
    "fuzz_rtf_plain   2 65536 rtf.dict         $root/tests/fixtures/rtf"
    "fuzz_html_format 3 65536 html.dict        $here/seeds/html_format"
    "fuzz_uri_list    1 4096  uri.dict         $here/seeds/uri_list"
    "fuzz_hotkey_text 1 64    hotkey.dict      $here/seeds/hotkey_text"
    "fuzz_purge_text  1 64    -                $here/seeds/purge_text"
    "fuzz_clip_date   2 128   date.dict        $here/seeds/clip_date"
)

selected=()
for entry in "${fuzzers[@]}"; do
    read -r name _ <<<"$entry"
    if [[ -z "${HOARDWELL_FUZZ_TARGET:-}" || " ${HOARDWELL_FUZZ_TARGET//,/ } " == *" $name "* ]]; then
        selected+=("$entry")
    fi
done
if [[ ${#selected[@]} -eq 0 ]]; then
    echo "fuzz: no fuzzer named \"${HOARDWELL_FUZZ_TARGET:-}\"" >&2
    exit 2
fi

total=""
flags=()
if [[ $# -eq 0 ]]; then
    total=150
elif [[ $# -eq 1 && "$1" =~ ^[0-9]+$ ]]; then
    total="$1"
else
    flags=("$@")
fi

targets=()
for entry in "${selected[@]}"; do
    read -r name _ <<<"$entry"
    targets+=("$name")
done
mkdir -p "$build/logs"
buildlog="$build/logs/build.log"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if ! { cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DHOARDWELL_FUZZ=ON \
         "${launcher[@]}" &&
       cmake --build "$build" -j2 --target "${targets[@]}"; } >"$buildlog" 2>&1; then
    tail -n 40 "$buildlog"
    echo "fuzz: the fuzzers did not build (log: $buildlog)"
    exit 1
fi

weights=0
for entry in "${selected[@]}"; do
    read -r _ weight _ <<<"$entry"
    weights=$((weights + weight))
done

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

status=0
for entry in "${selected[@]}"; do
    read -r name weight maxlen dict seeds <<<"$entry"
    corpus="$build/corpus/$name"
    crashes="$build/crashes/$name"
    log="$build/logs/$name.log"
    mkdir -p "$corpus" "$crashes"
    # The seeds stay untouched: the fuzzer grows its own copy of the corpus.
    find "$seeds" -maxdepth 2 -type f ! -name '*.md' -exec cp -f {} "$corpus/" \;
    run=("${flags[@]}")
    if [[ -n "$total" ]]; then
        seconds=$((total * weight / weights))
        run=(-max_total_time=$((seconds > 0 ? seconds : 1)))
    fi
    dictflag=()
    [[ "$dict" != "-" ]] && dictflag=(-dict="$here/$dict")
    before=$(find "$crashes" -type f | wc -l)
    "$build/$name" -timeout=20 -rss_limit_mb=4096 -max_len="$maxlen" "${dictflag[@]}" \
        -artifact_prefix="$crashes/" -print_final_stats=1 "${run[@]}" "$corpus" >"$log" 2>&1
    rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [[ $rc -eq 0 ]]; then
        echo "fuzz: $name passed (${run[*]}, ${runs:-?} inputs)"
        continue
    fi
    status=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    if [[ -z "$artifact" && $(find "$crashes" -type f | wc -l) -gt $before ]]; then
        artifact=$(ls -t "$crashes"/* | head -n 1)
    fi
    echo "fuzz: $name FAILED (exit $rc); log: $log"
    # The broken check's message or the sanitizer's report, and the top of its stack.
    first=$(grep -n -m1 -E 'ERROR: |runtime error:' "$log" | cut -d: -f1)
    if [[ -n "$first" ]]; then
        sed -n "$((first > 2 ? first - 2 : 1)),$((first + 14))p" "$log" | grep -v -E 'INFO:|in fuzzer::|__sanitizer_print_stack|libc\.so|(nptl|signal|stdlib|csu)/' |
            sed -E 's/ \(BuildId: [0-9a-f]+\)//' |
            sed 's/^/    | /'
    else
        tail -n 20 "$log" | sed 's/^/    | /'
    fi
    if [[ -n "$artifact" ]]; then
        echo "fuzz: $name's failing input: $artifact"
        echo "fuzz: reproduce with: $build/$name $artifact"
    fi
done
exit $status
