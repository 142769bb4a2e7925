#!/usr/bin/env bash
# Builds the RTF fuzzer with clang and runs it for a bounded time, seeded from
# tests/fixtures/rtf. Exits non-zero when the fuzzer finds a crash, hang or broken check;
# the input is left in <build>/crashes/.
#   tests/fuzz/run-fuzz.sh 60                     # seconds
#   tests/fuzz/run-fuzz.sh -max_total_time=60     # or libFuzzer flags as they are
# HOARDWELL_FUZZ_BUILD sets the build folder (default: build-fuzz in the repository).
# HOARDWELL_FUZZ_TARGET picks the target: fuzz_rtf (default) or fuzz_rtf_plain, which holds
# the plain-text scanner to the general parser.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${HOARDWELL_FUZZ_BUILD:-$root/build-fuzz}"
target="${HOARDWELL_FUZZ_TARGET:-fuzz_rtf}"

flags=()
if [[ $# -eq 0 ]]; then
    flags=(-max_total_time=60)
elif [[ $# -eq 1 && "$1" =~ ^[0-9]+$ ]]; then
    flags=(-max_total_time="$1")
else
    flags=("$@")
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DHOARDWELL_FUZZ=ON >/dev/null
cmake --build "$build" -j2 --target "$target"

corpus="$build/corpus"
crashes="$build/crashes"
mkdir -p "$corpus" "$crashes"
# The fixtures stay untouched: the fuzzer grows its own copy of the corpus.
find "$root/tests/fixtures/rtf" -name '*.rtf' -type f -exec cp -f {} "$corpus/" \;

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
exec "$build/$target" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
    -dict="$here/rtf.dict" -artifact_prefix="$crashes/" -print_final_stats=1 \
    "${flags[@]}" "$corpus"
