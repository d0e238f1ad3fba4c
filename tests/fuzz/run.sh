#!/bin/sh
# Runs a libFuzzer target over its kept corpus, the new inputs it finds going to a fresh
# folder (libFuzzer writes into the first corpus folder it is given):
#   run.sh NEW_DIR CORPUS_DIR FUZZER [options...]
set -eu
new=$1
corpus=$2
fuzzer=$3
shift 3
rm -rf "$new"
mkdir -p "$new"
exec "$fuzzer" "$@" "$new" "$corpus"
