#!/usr/bin/env bash
# A long fuzzing campaign (run by hand, not by CI): each target runs at least
# CAMPAIGN_SECONDS (900) and until CAMPAIGN_INPUTS (1 000 000) inputs, with its
# dictionary; the inputs found are merged into fuzz/TARGET/corpus (at most 100
# files and 1 MiB), then the line coverage of the target's parser files
# (fuzz/TARGET/cov_files) over that corpus is measured with a clang
# source-coverage build of the replay program (build-cov/).
#
#   scripts/fuzz_campaign.sh [TARGET...]        default: every target in fuzz/
#   scripts/fuzz_campaign.sh --cov TARGET...    coverage of the committed corpus only
#   scripts/fuzz_campaign.sh --merge TARGET...  merge an earlier run's inputs again
#
# Environment: CAMPAIGN_JOBS (2) targets at a time, each at nice 19;
# CAMPAIGN_MAX_SECONDS (3600) where a slow target stops short of the inputs;
# CAMPAIGN_WORK (~/.cache/cc-fuzz-campaign) for the inputs, logs and profiles;
# CAMPAIGN_RESULTS (CAMPAIGN_WORK/results.tsv) gets one line per target:
# target, seconds, inputs, inputs/s, corpus files, corpus bytes, line
# coverage %, finding.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
FUZZ_BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
case "$FUZZ_BUILD" in /*) ;; *) FUZZ_BUILD="$top/$FUZZ_BUILD" ;; esac
COV_BUILD=${COV_BUILD_DIR:-$top/build-cov}
WORK=${CAMPAIGN_WORK:-${XDG_CACHE_HOME:-$HOME/.cache}/cc-fuzz-campaign}
RESULTS=${CAMPAIGN_RESULTS:-$WORK/results.tsv}
JOBS=${CAMPAIGN_JOBS:-2}
MIN_SECONDS=${CAMPAIGN_SECONDS:-900}
MIN_INPUTS=${CAMPAIGN_INPUTS:-1000000}
MAX_SECONDS=${CAMPAIGN_MAX_SECONDS:-3600}
MAX_FILES=${CAMPAIGN_MAX_FILES:-100}
MAX_BYTES=$((1024 * 1024))
LLVM_SUFFIX=${LLVM_SUFFIX:--14}

mode=run
case "${1:-}" in
--cov | --merge)
  mode=${1#--}
  shift
  ;;
esac
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in fuzz/*/; do
    d=${d%/}
    [ -f "$d/CMakeLists.txt" ] && targets+=("$(basename "$d")")
  done
fi
for t in "${targets[@]}"; do
  if [ ! -f "fuzz/$t/CMakeLists.txt" ]; then
    echo "fuzz_campaign: no target '$t'" >&2
    exit 2
  fi
done
mkdir -p "$WORK"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

files_of() { find "$1" -maxdepth 1 -type f | wc -l; }
bytes_of() { find "$1" -maxdepth 1 -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}'; }

# The libFuzzer builds come from scripts/fuzz.sh (one short run each builds
# the target); the replay programs for coverage from a clang build of their own.
build_fuzz() {
  local t
  for t in "$@"; do
    FUZZ_WORK="$WORK/warm" scripts/fuzz.sh "$t" 1 >"$WORK/build-$t.log" 2>&1 ||
      [ -x "$FUZZ_BUILD/bin/fuzz/fuzz_$t" ] || {
      tail -n 30 "$WORK/build-$t.log" >&2
      return 1
    }
  done
}

build_cov() {
  local launcher=() build_targets=() t
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  local flags="-fprofile-instr-generate -fcoverage-mapping"
  cmake -S . -B "$COV_BUILD" -G Ninja "${launcher[@]}" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate -DCMAKE_SHARED_LINKER_FLAGS=-fprofile-instr-generate \
    -DCC_BUILD_TESTS=ON -DCC_BUILD_BENCH=OFF >"$WORK/build-cov.log"
  for t in "$@"; do build_targets+=("fuzz_replay_$t"); done
  cmake --build "$COV_BUILD" -j3 --target "${build_targets[@]}" >>"$WORK/build-cov.log" 2>&1 || {
    tail -n 30 "$WORK/build-cov.log" >&2
    return 1
  }
}

# Line coverage in % of the files in fuzz/TARGET/cov_files, replaying the
# committed corpus and regressions; "-" when the target has no list.
coverage() {
  local t=$1 dir="$WORK/$1" list="fuzz/$1/cov_files" files=()
  [ -f "$list" ] || {
    echo "-"
    return
  }
  mapfile -t files < <(grep -v -e '^#' -e '^$' "$list")
  rm -f "$dir"/cov-*.profraw
  LLVM_PROFILE_FILE="$dir/cov-%p.profraw" nice -n 19 "$COV_BUILD/tests/fuzz_replay_$t" \
    "fuzz/$t/corpus" "fuzz/$t/regressions" >"$dir/cov-replay.log" 2>&1 ||
    echo "fuzz_campaign: $t: the replay failed, see $dir/cov-replay.log" >&2
  "llvm-profdata$LLVM_SUFFIX" merge -sparse "$dir"/cov-*.profraw -o "$dir/cov.profdata"
  "llvm-cov$LLVM_SUFFIX" report "$COV_BUILD/tests/fuzz_replay_$t" -instr-profile="$dir/cov.profdata" \
    "${files[@]}" >"$dir/cov-report.txt"
  # TOTAL: regions, missed, %, functions, missed, %, lines, missed lines, %, ...
  awk '$1 == "TOTAL" { if ($8 > 0) printf "%.1f\n", 100 * ($8 - $9) / $8; else print "-" }' "$dir/cov-report.txt"
}

fits() { [ "$(files_of "$1")" -le "$MAX_FILES" ] && [ "$(bytes_of "$1")" -le $MAX_BYTES ]; }

# The lines of fuzz/TARGET/cov_files that replaying the given inputs runs, one
# "file:line" a line.
lines_run() {
  local t=$1 prof=$2 list="fuzz/$1/cov_files" files=() bin="$COV_BUILD/tests/fuzz_replay_$1"
  shift 2
  [ -f "$list" ] || return 0
  mapfile -t files < <(grep -v -e '^#' -e '^$' "$list")
  rm -f "$prof"/*.profraw "$prof/p.profdata"
  LLVM_PROFILE_FILE="$prof/%p.profraw" "$bin" "$@" >/dev/null 2>&1 || true
  "llvm-profdata$LLVM_SUFFIX" merge -sparse "$prof"/*.profraw -o "$prof/p.profdata" 2>/dev/null || return 0
  "llvm-cov$LLVM_SUFFIX" export -format=lcov -skip-functions "$bin" -instr-profile="$prof/p.profdata" "${files[@]}" |
    awk -F'[:,]' '/^SF:/ { sf = substr($0, 4) } /^DA:/ && $3 > 0 { print sf ":" $2 }'
}

# Folds the new inputs into fuzz/TARGET/corpus. When the merged corpus would
# pass 100 files or 1 MiB, it is merged again on edges alone (no hit counts);
# if that is still too big, the seeds (files not named by their SHA-1) stay,
# and of the inputs merged before and now, those that add the most lines of
# the target's files (greedy, each replayed in the coverage build), then those
# that add the most edges fill the rest.
merge_corpus() {
  local t=$1 bin=$2 dir="$WORK/$1"
  local stage="$dir/merged" ctl="$dir/merge.ctl" prof="$dir/select" counters f
  for counters in 1 0; do
    rm -rf "$stage" "$ctl"
    cp -a "fuzz/$t/corpus" "$stage"
    nice -n 19 "$bin" -merge=1 -use_counters=$counters -close_fd_mask=1 -timeout=5 -rss_limit_mb=2048 \
      -merge_control_file="$ctl" "$stage" "$dir/corpus" >"$dir/merge.log" 2>&1
    if fits "$stage"; then
      cp -a "$stage"/. "fuzz/$t/corpus/"
      return
    fi
  done
  rm -rf "$dir/seeds" "$dir/earlier" "$stage" "$ctl"
  mkdir -p "$dir/seeds" "$dir/earlier"
  for f in "fuzz/$t/corpus"/*; do
    if [[ $(basename "$f") =~ ^[0-9a-f]{40}$ ]]; then cp "$f" "$dir/earlier/"; else cp "$f" "$dir/seeds/"; fi
  done
  cp -a "$dir/seeds" "$stage"
  nice -n 19 "$bin" -merge=1 -use_counters=0 -close_fd_mask=1 -timeout=5 -rss_limit_mb=2048 \
    -merge_control_file="$ctl" "$stage" "$dir/earlier" "$dir/corpus" >"$dir/merge.log" 2>&1
  # New inputs with the edges each added in the merge, most first.
  awk 'NR == 1 { total = $1 } NR == 2 { first = $1 }
       NR > 2 && NR <= total + 2 { name[NR - 3] = $0 }
       $1 == "STARTED" { size[$2] = $3 }
       $1 == "FT" && $2 >= first && NF > 2 { print NF - 2, size[$2], name[$2] }' "$ctl" |
    sort -k1,1nr -k2,2n >"$dir/ranked.txt"
  rm -rf "$prof"
  mkdir -p "$prof"
  {
    lines_run "$t" "$prof" "$dir/seeds" | sed 's/^/SEED /'
    local size path
    while read -r _ size path; do
      lines_run "$t" "$prof" "$path" | sed "s|^|$path |"
    done <"$dir/ranked.txt"
  } >"$dir/lines.txt"
  awk 'FNR == NR { if ($1 == "SEED") covered[$2] = 1; else lines[$1] = lines[$1] " " $2; next }
       { size[$3] = $2; order[++n] = $3 }
       END {
         for (;;) {
           best = ""; gain = 0
           for (p in lines) {
             if (p in picked) continue
             g = 0; k = split(lines[p], a, " ")
             for (i = 1; i <= k; i++) if (!(a[i] in covered)) g++
             if (g > gain || (g == gain && g > 0 && size[p] < size[best])) { best = p; gain = g }
           }
           if (gain == 0) break
           picked[best] = 1; print size[best], best
           k = split(lines[best], a, " ")
           for (i = 1; i <= k; i++) covered[a[i]] = 1
         }
         for (i = 1; i <= n; i++) if (!(order[i] in picked)) print size[order[i]], order[i]
       }' "$dir/lines.txt" "$dir/ranked.txt" >"$dir/chosen.txt"
  local kept bytes
  kept=$(files_of "$dir/seeds")
  bytes=$(bytes_of "$dir/seeds")
  find "fuzz/$t/corpus" -maxdepth 1 -type f -regextype egrep -regex '.*/[0-9a-f]{40}' -delete
  while read -r size path; do
    [ $((kept + 1)) -le "$MAX_FILES" ] || break
    [ $((bytes + size)) -le $MAX_BYTES ] || continue
    cp "$path" "fuzz/$t/corpus/$(sha1sum "$path" | cut -c1-40)"
    kept=$((kept + 1))
    bytes=$((bytes + size))
  done <"$dir/chosen.txt"
}

# One target: fuzz, merge, measure, one result line.
campaign() {
  local t=$1 bin="$FUZZ_BUILD/bin/fuzz/fuzz_$1" dir="$WORK/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  rm -f "$dir"/artifacts/*
  local dict=()
  [ -f "fuzz/$t/$t.dict" ] && dict=(-dict="fuzz/$t/$t.dict")
  local seconds=0 inputs=0 finding=no round=0 chunk=$MIN_SECONDS start=$SECONDS rc runs
  while :; do
    round=$((round + 1))
    set +e
    nice -n 19 "$bin" -max_total_time="$chunk" -print_final_stats=1 -close_fd_mask=1 -timeout=5 \
      -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/" "${dict[@]}" \
      "$dir/corpus" "fuzz/$t/corpus" "fuzz/$t/regressions" >"$dir/run-$round.log" 2>&1
    rc=$?
    set -e
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/run-$round.log" | tail -n 1)
    inputs=$((inputs + ${runs:-0}))
    seconds=$((SECONDS - start))
    if [ "$rc" -ne 0 ] || [ -n "$(ls -A "$dir/artifacts")" ]; then
      finding=yes
      break
    fi
    if [ "$inputs" -ge "$MIN_INPUTS" ] || [ "$seconds" -ge "$MAX_SECONDS" ]; then break; fi
    # Enough time for the missing inputs at this rate, plus a tenth.
    chunk=$(((MIN_INPUTS - inputs) * seconds * 11 / 10 / (inputs > 0 ? inputs : 1) + 30))
    [ $((seconds + chunk)) -le "$MAX_SECONDS" ] || chunk=$((MAX_SECONDS - seconds))
  done
  local files bytes cov rate
  if [ "$finding" = no ]; then
    merge_corpus "$t" "$bin"
  fi
  files=$(files_of "fuzz/$t/corpus")
  bytes=$(bytes_of "fuzz/$t/corpus")
  cov=$(coverage "$t")
  rate=$((inputs / (seconds > 0 ? seconds : 1)))
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$t" "$seconds" "$inputs" "$rate" "$files" "$bytes" "$cov" "$finding" >>"$RESULTS"
  echo "fuzz_campaign: $t: $inputs inputs in $seconds s ($rate/s), corpus $files files $bytes bytes, lines $cov %, finding $finding"
  [ "$finding" = no ] || {
    echo "fuzz_campaign: $t: reproducer in $dir/artifacts/, log $dir/run-$round.log"
    return 1
  }
}

if [ "$mode" != run ]; then
  build_cov "${targets[@]}"
  for t in "${targets[@]}"; do
    mkdir -p "$WORK/$t/corpus"
    [ "$mode" = cov ] || merge_corpus "$t" "$FUZZ_BUILD/bin/fuzz/fuzz_$t"
    echo "$t: corpus $(files_of "fuzz/$t/corpus") files $(bytes_of "fuzz/$t/corpus") bytes, lines $(coverage "$t") %"
  done
  exit 0
fi

build_fuzz "${targets[@]}"
build_cov "${targets[@]}"
[ -f "$RESULTS" ] || printf 'target\tseconds\tinputs\tinputs/s\tcorpus files\tcorpus bytes\tlines %%\tfinding\n' >"$RESULTS"
status=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  campaign "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
