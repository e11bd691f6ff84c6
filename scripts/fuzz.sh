#!/usr/bin/env bash
# The fuzz targets of the file readers (tests/fuzz), built with clang in their
# own folder (preset "fuzz", build/fuzz) and run one at a time on one core.
#
#   bash scripts/fuzz.sh [seconds] [target...]
#       Runs every target (or those named) for `seconds` each (default 20) on
#       its committed corpus; new inputs go to a scratch folder, the corpus
#       is not touched. A crash, a leak, an input slower than 1 s or more
#       than 256 MiB fails (what .ci/run does).
#   bash scripts/fuzz.sh --explore seconds target...
#       A longer run of each target; new inputs are kept in
#       build/fuzz/found/<target> for --merge, findings and the log in
#       build/fuzz/findings/<target>.
#   bash scripts/fuzz.sh --merge target...
#       Minimises a target's corpus with build/fuzz/found/<target> added
#       (-merge=1); the inputs of fixed findings (regress-*) always stay.
#   bash scripts/fuzz.sh --seeds
#       Writes the seeds our writers produce into the corpora, and the
#       dictionaries made from the knob table.
#   bash scripts/fuzz.sh --list
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
fuzz_dir="$root/tests/fuzz"
build_dir="$root/build/fuzz"
targets=(midi_file song_stream chunk chart_file text_chart knob_block knob_file presets_file
         browse_state output_block pattern_data chord_fragment pattern_fragment profile chord_symbol)

# The dictionary of a target: the format's tags, where it has them.
dictionary() {
  case "$1" in
    midi_file | pattern_data) echo "$fuzz_dir/dict/midi.dict" ;;
    song_stream | chunk) echo "$fuzz_dir/dict/song.dict" ;;
    knob_block | knob_file | presets_file) echo "$fuzz_dir/dict/knob.dict" ;;
    output_block | text_chart | chord_symbol | profile) echo "$fuzz_dir/dict/$1.dict" ;;
  esac
}

usage() {
  sed -n '5,20p' "$root/scripts/fuzz.sh" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# Checks the arguments: a whole number of seconds, known target names.
check_seconds() { [[ "${1:-}" =~ ^[1-9][0-9]*$ ]] || usage; }
check_targets() {
  local target
  for target in "$@"; do
    [[ " ${targets[*]} " == *" $target "* ]] || { echo "no fuzz target '$target' (see --list)" >&2; exit 2; }
  done
}

limits=(-timeout=1 -rss_limit_mb=256 -malloc_limit_mb=256 -print_final_stats=1)
# AddressSanitizer keeps freed memory in a quarantine to catch a use after
# free, 256 MB by default: on its own that reaches the 256 MiB limit after a
# few hundred inputs, whatever the reader does. With 32 MB the limit measures
# the readers (options given by the caller come after, and win).
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-14 || true)}"

build() {
  bash scripts/install-deps.sh
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"$(nproc)"
}

# run_target <target> <seconds> <folder for new inputs> <folder for findings and the log>
run_target() {
  local target="$1" seconds="$2" found="$3" out="$4" dict
  dict="$(dictionary "$target")"
  mkdir -p "$found" "$out"
  echo "== $target: ${seconds} s on $(ls "$fuzz_dir/corpus/$target" | wc -l) corpus files"
  if ! (cd "$out" && "$build_dir/tests/fuzz/fuzz_$target" "${limits[@]}" -max_total_time="$seconds" \
          ${dict:+-dict="$dict"} -artifact_prefix="$out/" "$found" "$fuzz_dir/corpus/$target" \
          >"$out/log" 2>&1); then
    grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$out/log" | tail -n 80
    echo "fuzz_$target failed; the input is kept in $out" >&2
    return 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$out/log" || true
}

case "${1:-}" in
  --list)
    printf '%s\n' "${targets[@]}"
    ;;
  --seeds)
    build
    "$build_dir/tests/fuzz/fuzz_seeds" "$fuzz_dir/corpus" "$fuzz_dir/dict" "$root/examples"
    ;;
  --explore)
    check_seconds "${2:-}"
    seconds="$2"
    shift 2
    (($#)) || usage
    check_targets "$@"
    build
    failed=0
    for target in "$@"; do
      run_target "$target" "$seconds" "$build_dir/found/$target" "$build_dir/findings/$target" || failed=1
    done
    exit "$failed"
    ;;
  --merge)
    shift
    (($#)) || usage
    check_targets "$@"
    build
    for target in "$@"; do
      corpus="$fuzz_dir/corpus/$target"
      found="$build_dir/found/$target"
      merged="$(mktemp -d)"
      mkdir -p "$found"
      (cd "$merged" && "$build_dir/tests/fuzz/fuzz_$target" "${limits[@]}" -merge=1 "$merged" "$corpus" "$found" \
         >"$merged.log" 2>&1) || { tail -n 40 "$merged.log"; exit 1; }
      find "$corpus" -type f ! -name 'regress-*' -delete
      cp "$merged"/* "$corpus/" 2>/dev/null || true
      for kept in "$corpus"/regress-*; do # no second copy under its hash
        [[ -e "$kept" ]] && rm -f "$corpus/$(sha1sum <"$kept" | cut -d' ' -f1)"
      done
      rm -rf "$merged" "$merged.log"
      echo "$target: $(ls "$corpus" | wc -l) files, $(du -sk "$corpus" | cut -f1) KiB"
    done
    ;;
  *)
    seconds="${1:-20}"
    check_seconds "$seconds"
    shift || true
    if (($#)); then
      check_targets "$@"
      targets=("$@")
    fi
    build
    failed=0
    for target in "${targets[@]}"; do
      scratch="$(mktemp -d)"
      if run_target "$target" "$seconds" "$scratch/new" "$scratch"; then
        rm -rf "$scratch"
      else
        failed=1
      fi
    done
    exit "$failed"
    ;;
esac
