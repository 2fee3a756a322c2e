#!/bin/sh
# Fails when a source under src/ includes a header of a folder above its own
# in the order below, or when a library in CMakeLists.txt links one above it.
# The order, lowest first; folders joined by a comma share a rank and may
# include each other:
#   platform,console < link < protocol < session
#     < config < unit < transfer < livedata < service < production   (the domains)
#     < frame < main.cpp
# A folder may include its own headers and those of every folder before it.
# A domain that must reach a later one does so through the session's hooks.
#
# Usage: tools/check_layers.sh [tree]   (the tree holding src/ and
# CMakeLists.txt; this script's own tree when none is given)
set -eu
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
order="platform,console link protocol session config unit transfer livedata service production frame main.cpp"

cd "$top/src"
find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort > "${TMPDIR:-/tmp}/check_layers.$$"
trap 'rm -f "${TMPDIR:-/tmp}/check_layers.$$"' EXIT
# Every file in src/ and then the CMakeLists.txt, read in one pass.
# shellcheck disable=SC2046
awk -v order="$order" '
  BEGIN {
    n = split(order, layer, " ")
    for (i = 1; i <= n; i++) {
      m = split(layer[i], name, ",")
      for (j = 1; j <= m; j++) rank[name[j]] = i
    }
    bad = 0
  }
  function rank_of(folder) { return (folder in rank) ? rank[folder] : 99 }
  function complain(text) { print text " (the order: " order ")"; bad = 1 }
  # The folder of a library: "vorn_<folder>" or "vorn_<folder>_<part>"; ""
  # for a name not ranked (fonts, the simulator, outside packages).
  function library_folder(lib,   rest) {
    if (substr(lib, 1, 5) != "vorn_") return ""
    rest = substr(lib, 6)
    if (rest in rank) return rest
    sub(/_.*/, "", rest)
    return (rest in rank) ? rest : ""
  }
  function check_library(call,   word, k, i, lib, deps, folder, used) {
    gsub(/[()]/, " ", call)
    k = split(call, word, /[[:space:]]+/)
    lib = ""; deps = 0
    for (i = 1; i <= k; i++) {
      if (word[i] == "" || word[i] == "vorn_library") continue
      if (lib == "") { lib = word[i]; folder = library_folder(lib); continue }
      if (word[i] == "DEPS") { deps = 1; continue }
      if (word[i] == "GLOBS") { deps = 0; continue }
      if (!deps || folder == "") continue
      used = library_folder(word[i])
      if (used != "" && rank_of(used) > rank_of(folder))
        complain("CMakeLists.txt: " lib " links " word[i] ", which comes after " folder)
    }
  }
  FILENAME != cmake {
    if (FNR == 1) { file = FILENAME; own = file; sub(/\/.*/, "", own); delete seen }
    if (match($0, /^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+\//)) {
      used = substr($0, RSTART, RLENGTH)
      sub(/^.*"/, "", used)
      sub(/\/$/, "", used)
      if (!(used in seen) && rank_of(used) > rank_of(own))
        complain("src/" file " includes " used "/, which comes after " own)
      seen[used] = 1
    }
    next
  }
  /^[[:space:]]*vorn_library\(/ { call = ""; open = 1 }
  open { call = call " " $0 }
  open && /\)/ { open = 0; check_library(call) }
  END { exit bad }
' cmake="$top/CMakeLists.txt" $(cat "${TMPDIR:-/tmp}/check_layers.$$") "$top/CMakeLists.txt"
