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
# At most 30,000 objects: each run copies the stored folder afresh, and on ext4 every new file of
# the save after 100,000 files were just deleted walks the inodes those left (about 50 s a save on
# both sides, some ten minutes for the row), which says more about the copy than the order.
order_sizes=()
for n in "${sizes[@]}"; do order_sizes+=($((n > 30000 ? 30000 : n))); done
"$build/bench/save_order_benchmark" $(printf '%s\n' "${order_sizes[@]}" | sort -un)
echo "== peak memory"
"$build/bench/load_memory_benchmark" "${sizes[@]}"
echo "== upload archive"
"$build/bench/archive_benchmark" "${sizes[@]}"
echo "== file-cache rescan"
"$build/bench/file_cache_rescan_benchmark" 10000
