# Sourced by the benchmark scripts: only an optimised build without sanitizers tells the
# reader's speed. Sets type to the build type of the build folder $build, or ends the script
# with a hint when that build cannot tell it.
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
type=$(setting CMAKE_BUILD_TYPE)
sanitize=$(setting ZELVO_SANITIZE)
if [[ "$type" != Release && "$type" != RelWithDebInfo ]] || [[ "${sanitize^^}" =~ ^(ON|TRUE|YES|Y|1)$ ]]; then
    echo "$build: build type '$type', sanitizers '$sanitize'; configure it with" \
        "-DCMAKE_BUILD_TYPE=Release -DZELVO_SANITIZE=OFF" >&2
    exit 1
fi
