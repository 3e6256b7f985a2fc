#!/usr/bin/env bash
# Runs every benchmark program of a Release build and prints one table: each row gives our figure,
# the reference measured in the same run on the same files, and their ratio.
# Usage: run-bench.sh <build folder> [object counts...]   (default 10000 100000)
set -euo pipefail
build=$1
shift
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10000 100000)

echo "== reading"
"$build/bench/project_read_benchmark" "${sizes[@]}"
echo "== writing"
"$build/bench/project_write_benchmark" "${sizes[@]}"
echo "== a project shaped like a real one"
"$build/bench/realistic_project_benchmark" "${sizes[@]}"
echo "== the order of a save in place"
"$build/bench/save_order_benchmark" "${sizes[@]}"
echo "== peak memory"
"$build/bench/load_memory_benchmark" "${sizes[@]}"
echo "== upload archive"
"$build/bench/archive_benchmark" "${sizes[@]}"
echo "== file-cache rescan"
"$build/bench/file_cache_rescan_benchmark" 10000
