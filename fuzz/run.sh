#!/bin/sh
# Builds a fuzz target with clang under ASan and UBSan and runs it for N
# minutes (default 5), starting from its committed corpus (fuzz/corpus/<target>).
# New inputs go to a scratch directory, so the committed corpus stays small;
# crashes are written there too and named on standard output.
#
# Usage: fuzz/run.sh [minutes] [build directory, default build-fuzz] [target]
# Targets (fuzz/CMakeLists.txt says what each covers):
#   receiver (default)  the frame receiver and describe_frame
#   cfu                 the .cfu reader, its line parsers and the washer
#   images              the binary configuration and parameter images
#   options             option words, settings files, the access file
#   key_script          the key scripts
#   prompts             the number, text, letter and choice prompts
#   info_pages          the information pages (both layouts, the IMU page)
#   events              event and word answers, the event and status texts
#   contact             the welcome datagram and the identity answer
#   frame_text          the F2 view, the .par rewrite, the variant line
#   transfer            the line transfer's answers, the dotted address check
#   checkout            the checkout's default-address check of a configuration
#   sim_description     the simulator's unit description
#   graph_files         the graph view's gain file and presets file
#   service_answers     the snoop answers and the terminal's received bytes
#   module_sentence     the remote module's status and load cell sentences
#   service_answer      the channel, self-test and PPS answers
#   scan_codes          the scanned labels and the scan-code table
#   board_files         the board defaults files
#   srecords            the S-record reader of the JTAG bring-up
#   remote_packets      the debugger's remote protocol packets
#   supply_replies      the laboratory supplies' identification replies
set -eu
minutes=${1:-5}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${2:-build-fuzz}
target=${3:-receiver}
export VORN_NET_LOOPBACK_ONLY=1

CC=clang-14 CXX=clang++-14 cmake -S "$source_dir" -B "$build_dir" \
  -DVORN_FUZZ=ON -DVORN_SANITIZE=ON -DVORN_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target "fuzz_$target" -j2

scratch=$(mktemp -d)
echo "fuzzing for $minutes minutes; new inputs and crashes in $scratch"
"$build_dir/bin/fuzz_$target" -max_total_time=$((minutes * 60)) -print_final_stats=1 \
  -artifact_prefix="$scratch/" "$scratch" "$source_dir/fuzz/corpus/$target"
