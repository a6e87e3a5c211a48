#!/usr/bin/env bash
# What the program and the build leave in a checkout is ignored by git: the crash
# dumps, the error logs, the exception files, run.sh's working folder and the build
# folders, wherever the gateway was started. Skipped (77) outside a git work tree.
set -u
root=$1
git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 || exit 77
status=0
for path in CrashDumps/TarvenGateway64.exe_04-03-2024_09.05.03.007.DMP \
            FixLogs/20240304_0905FIXErrorsLog.txt \
            demo/CrashDumps/TarvenGateway64.exe_04-03-2024_09.05.03.007.DMP \
            demo/FixLogs/20240304_0905FIXErrorsLog.txt \
            20240304Exception.txt run/20240304Exception.txt \
            run/StartupConfig.xml build/CMakeCache.txt build-asan/CMakeCache.txt \
            build-tsan/CMakeCache.txt; do
  if ! git -C "$root" check-ignore -q --no-index "$path"; then
    echo "not ignored: $path"
    status=1
  fi
done
# The sources themselves stay tracked.
for path in app/main.cpp demo/make-site.sh; do
  if git -C "$root" check-ignore -q --no-index "$path"; then
    echo "ignored but a source: $path"
    status=1
  fi
done
exit $status
