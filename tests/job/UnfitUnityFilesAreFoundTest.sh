#!/usr/bin/env bash
# A file that does not fit a unity unit is found by scripts/build.sh, not a build break. Each case
# builds a small project of its own through the real scripts/build.sh and cmake/UnityBuilds.cmake:
# one library compiled as a unity build (every file in one unit, or, in the cases marked "sets",
# in the sharing sets that zgl_unity_sharing_sets finds from its files' names), whose files
# collide in the ways a new file does, and in one case a program that links it. The build must end
# as the case says, the files found must be those of the case (and listed in the folder's
# unity-on-their-own.txt), a case with sets must build the number of units it says, and a second
# build must have nothing to find and pass.
#
#   tests/job/UnfitUnityFilesAreFoundTest.sh SOURCE_DIR
set -uo pipefail
root="$(cd "$1" && pwd)"
work="$(mktemp -d /tmp/zgl-unity-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0

# make_tree TREE: the project, with the files of a case still to be written to TREE/src.
make_tree() {
  mkdir -p "$1/scripts" "$1/cmake" "$1/src" "$1/program"
  cp "$root/scripts/build.sh" "$1/scripts/"
  cp "$root/cmake/UnityBuilds.cmake" "$1/cmake/"
  cat >"$1/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(unity_case CXX)
add_compile_options(-g)
file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
add_library(parts STATIC ${sources})
set_target_properties(parts PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
if(EXISTS ${PROJECT_SOURCE_DIR}/program/main.cpp)
  add_executable(program program/main.cpp)
  target_link_libraries(program PRIVATE parts)
endif()
include(cmake/UnityBuilds.cmake)
if(CASE_SETS)
  zgl_unity_sharing_sets(parts)
endif()
EOF
}

# A function of each file, so that every file has something to compile.
plain_file() { printf 'int %s() { return 1; }\n' "$1"; }

# The cases: a name, the build's expected end (pass or fail), the files expected found, and for
# a case whose units are the sharing sets the number of units built; case_NAME writes the case's
# files.
case_collision() {   # two files define one file-local name; the other files fit
  printf 'namespace { int helper() { return 1; } }\nint a() { return helper(); }\n' >a.cpp
  plain_file b >b.cpp
  printf 'static int helper() { return 2; }\nint c() { return helper(); }\n' >c.cpp
  plain_file d >d.cpp
}
case_macro() {       # a macro of one file breaks the file after it (the messages name both)
  printf '#define value 3\nint a() { return value; }\n' >a.cpp
  printf 'int value() { return 2; }\n' >b.cpp
  plain_file c >c.cpp
}
case_header() {      # a header without a guard, included by two files: no file of the unit is named
  printf 'struct Shape { int sides; };\n' >shape.h
  printf '#include "shape.h"\nint a() { return Shape{3}.sides; }\n' >a.cpp
  printf '#include "shape.h"\nint b() { return Shape{4}.sides; }\n' >b.cpp
}
case_registration() { # the program gives its own of what one file defines: a unit is linked whole
  # (the linker names the unit's own file, so all of its files are found)
  printf 'int entry() { return 1; }\n' >entry.cpp
  plain_file helper >helper.cpp
  printf 'int helper();\nint entry() { return 2; }\nint main() { return helper() + entry() - 3; }\n' \
    >../program/main.cpp
}
case_directive() {   # a using-directive of one file makes a call of the file after it ambiguous
  printf 'namespace n { int f() { return 1; } }\nusing namespace n;\nint a() { return f(); }\n' >a.cpp
  printf 'int f() { return 2; }\nint b() { return f(); }\n' >b.cpp
}
case_alias() {       # one alias in two files is no collision
  printf 'using Count = int;\nint a() { Count c = 1; return c; }\n' >a.cpp
  printf 'using Count = int;\nint b() { Count c = 2; return c; }\n' >b.cpp
}
case_broken() {      # a file that does not compile on its own either fails the build
  plain_file a >a.cpp
  printf 'int b() { return undeclared; }\n' >b.cpp
}
CASES=(
  "collision|pass|src/a.cpp src/c.cpp"
  "macro|pass|src/a.cpp src/b.cpp"
  "header|pass|src/a.cpp src/b.cpp"
  "registration|pass|src/entry.cpp src/helper.cpp"
  "broken|fail|src/b.cpp"
  "collision|pass||2"
  "macro|pass||2"
  "directive|pass||2"
  "alias|pass||1"
  "header|pass|src/a.cpp src/b.cpp|0"
)

for row in "${CASES[@]}"; do
  IFS='|' read -r name end expected units <<<"$row"
  tree="$work/$name${units:+-sets}"
  make_tree "$tree"
  (cd "$tree/src" && "case_$name")
  status=0
  ZGL_JOBS=2 "$tree/scripts/build.sh" "$tree/build" -DCASE_SETS="${units:+ON}" >"$tree/first.log" 2>&1 || status=$?
  built="$(find "$tree/build" -name 'unity_*.cxx.o' | wc -l)"
  found="$(sort "$tree/build/unity-on-their-own.txt" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"
  problem=""
  if [ "$end" = pass ] && [ "$status" != 0 ]; then
    problem="the build failed (status $status)"
  elif [ "$end" = fail ] && [ "$status" = 0 ]; then
    problem="the build passed"
  elif [ "$found" != "$expected" ]; then
    problem="found '$found', expected '$expected'"
  elif [ "$end" = pass ] && [ -n "$expected" ] && ! grep -q "^====   src/" "$tree/first.log"; then
    problem="no notice names the files found"
  elif [ -n "$units" ] && [ "$built" != "$units" ]; then
    problem="$built units built, expected $units"
  elif [ "$end" = pass ] && ! ZGL_JOBS=2 "$tree/scripts/build.sh" "$tree/build" >"$tree/second.log" 2>&1; then
    problem="the second build failed"
  elif [ "$end" = pass ] && grep -q "do not fit" "$tree/second.log"; then
    problem="the second build found files again"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $name${units:+ (sets)}: $problem"
    sed 's/^/    /' "$tree/first.log" | tail -40
    failures=$((failures + 1))
  else
    echo "ok   $name${units:+ (sets)}"
  fi
done
[ "$failures" = 0 ]
