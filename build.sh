#!/usr/bin/env bash
# Vireo's one entry point: set-up, configure, build, test, run and benchmark.
#
#   ./build.sh test            the formatting check, the sanitizer build in build/test, then every test
#                              through ctest; then the tsan tests; then every optimised target and a
#                              30-frame run of the sample game
#   ./build.sh tsan            ThreadSanitizer build in build/tsan of the tests whose code runs on several
#                              threads (CTest label threads), then those tests
#   ./build.sh run [options]   optimised build in build/release of the program and the sample game's
#                              builder and server, the sample game's data folder, its server, the program
#                              on it headless in batch mode for -frames N frames (default 120); prints
#                              where the screenshots, the WAV file and the log are
#   ./build.sh run -players 2 [options]  the same for two programs on this machine: a server that hosts
#                              the game on a free port and replays the recorded input, and a client that
#                              joins it over the loopback address, in a run folder of their own; prints
#                              where each one's screenshots, sound and log are
#   ./build.sh bench           optimised build and every benchmark
#   ./build.sh fuzz [seconds [targets]]  clang fuzz build in build/fuzz, then every fuzz target (or only
#                              the targets named, e.g. fuzz_wav_codec) for the seconds given (default 60),
#                              VIREO_JOBS of them at a time, from the seeds kept in fuzz/seeds/ and those
#                              the targets write; one result line per target
#   ./build.sh build [kind [targets]]  only configure and build (kind: test, tsan or release; default test),
#                              every target or the targets named
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$ROOT"

# Debian packages the build needs. Each subsystem that needs more adds them here.
PACKAGES=(
    build-essential pkg-config cmake ninja-build ccache mold
    libgtest-dev libgmock-dev libbenchmark-dev
    libsparsehash-dev libssl-dev libpng-dev libjpeg62-turbo-dev libimath-dev libstb-dev
    libx11-dev libxrandr-dev libxrender-dev libxfixes-dev xvfb xauth clang-format
    libegl1 libgles2 libgles-dev libgl1-mesa-dri libglu1-mesa-dev
    mono-runtime libmono-2.0-dev mono-mcs
    libasound2-dev sox ffmpeg vorbis-tools
    flex bison
    lzma-dev xz-utils libcurl4-openssl-dev
    libogg-dev libvorbis-dev libtheora-dev libmpg123-dev
    libfreetype-dev fonts-dejavu-core
    libunwind-dev libdw-dev
    libgtk-3-dev
    # TurboJPEG: the JPEG decoding benchmark's reference; the benchmarks build with the tests.
    libturbojpeg0-dev
    # Boost Graph: the navigation path benchmark's reference.
    libboost-graph-dev
    # Boost's unordered containers: the package linker's chunk set.
    libboost-dev
    # glslang's library: the Direct3D 11 program generators' benchmark reference. Its CMake package names the
    # validator program as one of its targets and fails to load without it, so the tools come too.
    glslang-dev glslang-tools
    # Direct3D 11 bytecode read back by vkd3d-shader's translator (its vkd3d_shader.h only) and the SPIR-V
    # tools' validator, turned into GLSL by SPIRV-Cross where the driver takes no SPIR-V.
    libvkd3d-dev libvkd3d-headers spirv-tools libspirv-cross-c-shared-dev
)

# The benchmarks' reference allocators, job scheduler, mixer, text layout and UDP library; installed by
# ./build.sh bench only.
BENCH_PACKAGES=(libmimalloc-dev libjemalloc-dev libtbb-dev libopenal-dev libimgui-dev libenet-dev libbullet-dev libode-dev
    liblzma-dev libopencv-dev)

# The fuzz build's compiler and libFuzzer's runtime; installed by ./build.sh fuzz only.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# VIREO_JOBS caps the parallel jobs (several builds sharing one machine); the default is every core.
JOBS="${VIREO_JOBS:-$(nproc 2>/dev/null || echo 2)}"

log() { printf '[build.sh] %s\n' "$*" >&2; }

# Runs a command as a named step and logs its wall time ("step <name>: <seconds> s"), also when it fails:
# tools/ci-timing reads these lines to keep CI's time budget.
step() {
    local name="$1"
    shift
    local start=$SECONDS
    local status=0
    "$@" || status=$?
    log "step $name: $((SECONDS - start)) s"
    return "$status"
}

# Installs those of the given packages that are missing.
install_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    log "installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

setup_cache() {
    if command -v ccache >/dev/null 2>&1; then
        export CCACHE_BASEDIR="$ROOT"
        export CCACHE_NOHASHDIR=true
        export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
        export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
    fi
}

configure() {
    local kind="$1"
    local dir="build/$kind"
    local args=(-S . -B "$dir" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
    case "$kind" in
        test) args+=(-DCMAKE_BUILD_TYPE=Debug -DVIREO_SANITIZE=ON -DVIREO_WERROR=ON) ;;
        # Only the test executables with threaded cases are defined there; no benchmarks.
        tsan) args+=(-DCMAKE_BUILD_TYPE=Debug -DVIREO_SANITIZE=thread -DVIREO_WERROR=ON -DVIREO_BUILD_BENCH=OFF) ;;
        release) args+=(-DCMAKE_BUILD_TYPE=Release -DVIREO_SANITIZE=OFF -DVIREO_WERROR=ON) ;;
        fuzz) args+=(-DCMAKE_BUILD_TYPE=Debug -DVIREO_FUZZ=ON -DVIREO_WERROR=OFF -DVIREO_BUILD_TESTS=OFF
                     -DVIREO_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
        *) log "unknown build kind: $kind"; exit 2 ;;
    esac
    if [ ! -f "$dir/build.ninja" ]; then
        cmake "${args[@]}" >&2
    else
        cmake "$dir" >/dev/null
    fi
}

# Configures and builds one kind of build: every target, or only the targets named after the kind. Two
# build.sh at once in one checkout take turns on a build folder (ninja keeps no lock of its own).
build() {
    local kind="$1"
    shift
    mkdir -p build
    local lock status=0
    exec {lock}>"build/.$kind.lock"
    command -v flock >/dev/null 2>&1 && flock "$lock"
    build_locked "$kind" "$@" || status=$?
    exec {lock}>&-
    return "$status"
}

build_locked() {
    local kind="$1"
    shift
    step "configure $kind" configure "$kind"
    if [ "$#" -gt 0 ]; then
        step "build $kind" cmake --build "build/$kind" -j "$JOBS" --target "$@"
    else
        step "build $kind" cmake --build "build/$kind" -j "$JOBS"
    fi
}

# What a run of the sample game needs of the optimised build: the program, the sample game's builder (with
# the assemblies and the runtime library it copies) and the loopback server of its second scene.
RUN_TARGETS=(vireo vireo_sample_builder vireo_sample_bundle_server)

# Writes the sample game's data folder beside the optimised program and runs the program on it headless in
# batch mode; the options go to the program. Returns the program's exit status.
# A path as this script's messages name it: from the project's folder when it lies inside it.
project_path() {
    case "$1" in
        "$ROOT"/*) printf '%s\n' "${1#"$ROOT"/}" ;;
        *) printf '%s\n' "$1" ;;
    esac
}

run_sample() {
    local out="$ROOT/build/release/run"
    local program="$ROOT/build/release/src/main/vireo"
    mkdir -p "$out"
    # The data folder lies beside the program: its name plus "_content".
    log "writing the sample game's data folder $(project_path "${program}_content")"
    rm -rf "${program}_content"
    "$ROOT/build/release/tools/vireo_sample_builder" "${program}_content" || return 1
    # An unattended run: batch mode, a number of frames (-frames N among the options wins), drawn by the
    # desktop OpenGL device on Mesa (off screen without DISPLAY) unless the options choose a renderer or
    # -nographic.
    local frames=(-frames 120)
    local renderer=(-gfx-opengl)
    local option
    for option in "$@"; do
        case "${option,,}" in
            -frames) frames=() ;;
            -nographic | -gfx-opengl | -gfx-direct3d9 | -gfx-direct3d11 | -gfx-opengl-es2 | -gfx-opengl-es3) renderer=() ;;
        esac
    done
    # The game's second scene comes as a content bundle from a loopback server, which leaves its address
    # in the data folder for the game.
    local served="${program}_content/served" server_pid=""
    start_bundle_server "$served" "$out" && server_pid="$BUNDLE_SERVER_PID"
    # No sound card is needed: the mix goes into a WAV file beside the log.
    log "running the program in batch mode (log in $(project_path "$out")/vireo.log, output in $(project_path "$out")/run.log, sound in $(project_path "$out")/vireo-audio.wav)"
    local status=0
    VIREO_LOG_FILE="" bounded "$program" "${renderer[@]}" -batch-run -batch-mode -logfile "$out/vireo.log" \
        -audio-output-file "$out/vireo-audio.wav" "${frames[@]}" "$@" >"$out/run.log" 2>&1 || status=$?
    log "the program exited with code $status"
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    # What the run left: the screenshots the game's director takes (named for their frames), the sound and
    # the logs.
    local shot
    while IFS= read -r shot; do
        log "screenshot: $(project_path "$shot")"
    done < <(ls -1v "${program}_content"/sample-frame-*.png 2>/dev/null)
    log "sound: $(project_path "$out")/vireo-audio.wav"
    log "log: $(project_path "$out")/vireo.log (the program's output: $(project_path "$out")/run.log)"
    local score
    score="$(grep -o 'Final score: [0-9-]*' "$out/vireo.log" 2>/dev/null | tail -n 1)"
    [ -n "$score" ] && log "$score"
    return "$status"
}

# The longest a run of the program may take before build.sh ends it (seconds; VIREO_RUN_SECONDS sets it):
# a hung program must not hold build.sh.
RUN_SECONDS="${VIREO_RUN_SECONDS:-900}"

# Runs a command with the run's bound: past it the command is sent SIGTERM, then SIGKILL 10 s later, and
# the status is timeout's 124 or 137.
bounded() {
    timeout --kill-after=10 "$RUN_SECONDS" "$@"
}

# Waits while the server runs (its run is bounded) for its log to name the port it hosts on; prints the
# port, or nothing when the server ended first.
wait_for_game_port() {
    local log="$1" pid="$2" port
    while :; do
        port="$(sed -n 's/^.*Network game: hosting on port \([0-9]*\),.*$/\1/p' "$log" 2>/dev/null | head -n 1)"
        if [ -n "$port" ]; then
            echo "$port"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
}

# Removes the folders of earlier runs for two whose build.sh has ended (each is named for its process id).
remove_finished_two_player_runs() {
    local folder pid
    for folder in "$ROOT"/build/release/run/players-*; do
        [ -d "$folder" ] || continue
        pid="${folder##*/players-}"
        kill -0 "$pid" 2>/dev/null || rm -rf "$folder"
    done
}

# The sample game for two programs on this machine, in a run folder of its own (build/release/run/players-
# <process id>, so that two runs at once meet neither in files nor on the network): a linked copy of the
# optimised program as the server (-host-game on any free port, replaying the recorded input for -frames N
# frames, default 120) and another as the client (-join-game on the port the server's log names, over the
# loopback address, no recorded input, ending with the server's game; a client that joins no game ends at
# once), each with a data folder of its own. The other options go to both; each writes its log, output,
# sound and screenshots into its own folder. Returns the server's exit status, else the client's.
run_two_players() {
    remove_finished_two_player_runs
    local out="$ROOT/build/release/run/players-$$"
    local program="$ROOT/build/release/src/main/vireo"
    local client_folder="$out/client" server_folder="$out/server"
    local client_program="$client_folder/vireo" server_program="$server_folder/vireo"
    rm -rf "$out"
    mkdir -p "$client_folder" "$server_folder"
    ln -f "$program" "$client_program" 2>/dev/null || cp "$program" "$client_program"
    ln -f "$program" "$server_program" 2>/dev/null || cp "$program" "$server_program"
    log "writing the sample game's data folders $(project_path "${server_program}_content") and $(project_path "${client_program}_content")"
    "$ROOT/build/release/tools/vireo_sample_builder" "${server_program}_content" || return 1
    "$ROOT/build/release/tools/vireo_sample_builder" "${client_program}_content" || return 1
    # The frame count the options give goes to the server alone; the renderer's to both.
    local frames=(-frames 120)
    local renderer=(-gfx-opengl)
    local shared=() arguments=("$@") index
    for ((index = 0; index < ${#arguments[@]}; ++index)); do
        case "${arguments[index],,}" in
            -frames)
                frames=(-frames "${arguments[index + 1]:-}")
                index=$((index + 1))
                continue
                ;;
            -nographic | -gfx-opengl | -gfx-direct3d9 | -gfx-direct3d11 | -gfx-opengl-es2 | -gfx-opengl-es3) renderer=() ;;
        esac
        shared+=("${arguments[index]}")
    done
    local served="${server_program}_content/served" server_pid=""
    if start_bundle_server "$served" "$out"; then
        server_pid="$BUNDLE_SERVER_PID"
        cp "$served/address.txt" "${client_program}_content/served/address.txt"
    fi
    log "running the server (-host-game 0, any free port; log in $(project_path "$server_folder")/vireo.log)"
    VIREO_LOG_FILE="" bounded "$server_program" "${renderer[@]}" -batch-run -batch-mode \
        -logfile "$server_folder/vireo.log" -audio-output-file "$server_folder/vireo-audio.wav" "${frames[@]}" \
        -host-game 0 "${shared[@]}" >"$server_folder/run.log" 2>&1 &
    local game_server_pid=$!
    local client_status=0 server_status=0 port
    if port="$(wait_for_game_port "$server_folder/vireo.log" "$game_server_pid")"; then
        log "running the client (-join-game 127.0.0.1:$port; log in $(project_path "$client_folder")/vireo.log)"
        VIREO_LOG_FILE="" bounded "$client_program" "${renderer[@]}" -batch-run -batch-mode \
            -logfile "$client_folder/vireo.log" -audio-output-file "$client_folder/vireo-audio.wav" \
            -join-game "127.0.0.1:$port" "${shared[@]}" >"$client_folder/run.log" 2>&1 || client_status=$?
    else
        log "the server named no port (see $(project_path "$server_folder")/vireo.log); no client runs"
        client_status=1
    fi
    wait "$game_server_pid" || server_status=$?
    log "the server exited with code $server_status, the client with code $client_status"
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    local side folder shot score
    for side in server client; do
        folder="$out/$side"
        while IFS= read -r shot; do
            log "$side screenshot: $(project_path "$shot")"
        done < <(ls -1v "$folder/vireo_content"/sample-frame-*.png 2>/dev/null)
        log "$side sound: $(project_path "$folder")/vireo-audio.wav"
        log "$side log: $(project_path "$folder")/vireo.log (the program's output: $(project_path "$folder")/run.log)"
        score="$(grep -o 'Final score: [0-9-]*' "$folder/vireo.log" 2>/dev/null | tail -n 1)"
        [ -n "$score" ] && log "$side: $score"
        grep -o 'NetworkGame: [a-z]* of [0-9]* replicas' "$folder/vireo.log" 2>/dev/null | head -n 1 |
            sed "s/^/[build.sh] $side: /" >&2 || true
    done
    [ "$server_status" -ne 0 ] && return "$server_status"
    return "$client_status"
}

# Starts the sample's loopback server on the bundle of the served folder (its output in the run folder)
# and waits until it has written its address there; BUNDLE_SERVER_PID is its process id. Without it the
# game logs that its second scene could not be fetched and goes on.
start_bundle_server() {
    local served="$1" out="$2" try
    rm -f "$served/address.txt"
    "$ROOT/build/release/tools/vireo_sample_bundle_server" "$served/banner.bundle" "$served/address.txt" \
        >"$out/bundle-server.log" 2>&1 &
    BUNDLE_SERVER_PID=$!
    for try in $(seq 50); do
        [ -s "$served/address.txt" ] && return 0
        kill -0 "$BUNDLE_SERVER_PID" 2>/dev/null || break
        sleep 0.1
    done
    log "the bundle server did not start (see $(project_path "$out")/bundle-server.log)"
    kill "$BUNDLE_SERVER_PID" 2>/dev/null || true
    return 1
}

# Every C++ file of the tree against .clang-format; lists the files that differ.
format_check() {
    local files
    # Vendored code (third_party/) keeps its own formatting.
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!third_party')
    # One clang-format a processor, each over its share of the files.
    if ! printf '%s\0' "${files[@]}" | xargs -0 -P "$JOBS" -n 200 clang-format --dry-run -Werror; then
        log "files differ from .clang-format: run clang-format -i on them"
        return 1
    fi
}

# The ThreadSanitizer build and its tests (label threads); extra arguments go to ctest.
tsan_tests() {
    build tsan
    (cd build/tsan && step "tests tsan" ctest --output-on-failure -j "$JOBS" --timeout 900 -L threads "$@")
}

# The fuzz runs' default length in seconds, for each target.
FUZZ_SECONDS=60
# The most a target's seed writing may take, in seconds (it writes a few inputs and exits).
FUZZ_SEED_SECONDS=300

# Fuzzes one target for the given seconds, and writes one line of result into build/fuzz/<target>.result
# ("passed, N runs a second" or what failed). Its inputs: the new inputs it found before (the first folder,
# where new ones go), the small seeds kept in the tree (fuzz/seeds/<target>), and the seeds its own seed
# writer makes afresh from the test content writers. Findings land beside the log; a slow input counts as
# a finding, as undefined behaviour does.
fuzz_target() {
    local f="$1" seconds="$2"
    local name stem corpus seeds kept result options=()
    name="$(basename "$f")"
    stem="${name#fuzz_}"
    corpus="build/fuzz/corpus/$name"
    seeds="build/fuzz/seeds/$name"
    kept="fuzz/seeds/$stem"
    result="build/fuzz/$name.result"
    rm -rf "$seeds"
    mkdir -p "$corpus" "$seeds"
    # A target that ignores the seed folder would fuzz without end here: the seed run is bounded.
    if ! VIREO_FUZZ_SEED_FOLDER="$seeds" timeout "$FUZZ_SEED_SECONDS" "$f" >"build/fuzz/$name.seeds.log" 2>&1; then
        echo "could not write its seeds within ${FUZZ_SEED_SECONDS}s (build/fuzz/$name.seeds.log)" >"$result"
        return 1
    fi
    local folders=("$corpus" "$seeds")
    if [ -d "$kept" ]; then
        folders+=("$kept")
    fi
    if [ -f "fuzz/$stem.options" ]; then
        mapfile -t options < <(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "fuzz/$stem.options")
    fi
    log "fuzzing $name for ${seconds}s (${options[*]})"
    if ! UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" "$f" -max_total_time="$seconds" -timeout=30 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/$name-" "${options[@]}" "${folders[@]}" \
        >"build/fuzz/$name.log" 2>&1; then
        echo "FAILED, see build/fuzz/$name.log: $(grep -m1 -e 'ERROR' -e 'SUMMARY' "build/fuzz/$name.log")" >"$result"
        return 1
    fi
    echo "passed, $(sed -n 's/^stat::average_exec_per_sec:[[:space:]]*//p' "build/fuzz/$name.log") runs a second for ${seconds}s" >"$result"
}

cmd="${1:-test}"
shift || true

step "packages" install_packages "${PACKAGES[@]}"
setup_cache

case "$cmd" in
    test)
        status=0
        step "format check" format_check || status=1
        build test
        (cd build/test && step "tests test" ctest --output-on-failure -j "$JOBS" --timeout 600 "$@") || status=1
        tsan_tests "$@" || status=1
        # Every optimised target (optimisation finds warnings the sanitizer build does not, in the tests and
        # benchmarks as much as in the program) and a short run of the sample game, so that ./build.sh run
        # and ./build.sh build release keep building and the game keeps starting.
        if build release; then
            if ! step "sample run" run_sample -frames 30; then
                tail -n 40 "$ROOT/build/release/run/run.log" >&2
                status=1
            fi
        else
            status=1
        fi
        exit "$status"
        ;;
    tsan)
        tsan_tests "$@"
        ;;
    build)
        if [ "$#" -eq 0 ]; then
            set -- test
        fi
        build "$@"
        ;;
    run)
        build release "${RUN_TARGETS[@]}"
        status=0
        if [ "${1:-}" = "-players" ] && [ "${2:-}" = "2" ]; then
            shift 2
            run_two_players "$@" || status=$?
            exit "$status"
        fi
        run_sample "$@" || status=$?
        cat "$ROOT/build/release/run/run.log"
        exit "$status"
        ;;
    bench)
        install_packages "${BENCH_PACKAGES[@]}"
        build release
        status=0
        for b in build/release/bench/bench_*; do
            [ -x "$b" ] || continue
            log "benchmark: $b"
            "$b" --benchmark_counters_tabular=true || status=1
        done
        exit "$status"
        ;;
    fuzz)
        install_packages "${FUZZ_PACKAGES[@]}"
        seconds="${1:-$FUZZ_SECONDS}"
        shift || true
        # Without names every target is built and run; with names only those, so that a long run can be
        # split into parts and a part resumed.
        targets=()
        if [ "$#" -eq 0 ]; then
            build fuzz
            targets=(build/fuzz/fuzz/fuzz_*)
            log "fuzzing every target for ${seconds}s, $JOBS at a time"
        else
            for name in "$@"; do
                if [ ! -f "fuzz/${name#fuzz_}_fuzz.cpp" ]; then
                    log "no fuzz target named $name (fuzz/${name#fuzz_}_fuzz.cpp)"
                    exit 2
                fi
                targets+=("build/fuzz/fuzz/fuzz_${name#fuzz_}")
            done
            build fuzz "${targets[@]##*/}"
            log "fuzzing ${#targets[@]} targets for ${seconds}s, $JOBS at a time"
        fi
        running=0
        for f in "${targets[@]}"; do
            [ -x "$f" ] || continue
            if [ "$running" -ge "$JOBS" ]; then
                wait -n || true
                running=$((running - 1))
            fi
            fuzz_target "$f" "$seconds" &
            running=$((running + 1))
        done
        wait || true
        status=0
        for f in "${targets[@]}"; do
            [ -x "$f" ] || { log "${f##*/}: not built"; status=1; continue; }
            name="$(basename "$f")"
            result="$(cat "build/fuzz/$name.result" 2>/dev/null || echo "no result")"
            log "$name: $result"
            case "$result" in passed*) ;; *) status=1 ;; esac
        done
        exit "$status"
        ;;
    *)
        log "usage: ./build.sh {test|tsan|run|bench|fuzz [seconds [targets]]|build [test|tsan|release|fuzz [targets]]}"
        exit 2
        ;;
esac
