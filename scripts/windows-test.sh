#!/usr/bin/env bash
# The Windows build under Wine: builds with the windows preset when needed, runs every core and
# CLI test program, then runs the same production jobs on the virtual Writer with
# tavwriter-cli.exe and with the Linux tavwriter-cli and compares what they leave behind byte
# for byte: the User images, the project file, the read report, the converted files, the log
# (its times masked) and what each printed.
#   bash scripts/windows-test.sh            everything
#   bash scripts/windows-test.sh --no-build  the programs as they are
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
linux=$root/build/core

if [ "${1:-}" != "--no-build" ]; then
  [ -f "$root/build/windows-deps/lib/libusb-1.0.a" ] || bash scripts/windows-deps.sh
  [ -f "$build/build.ninja" ] || cmake --preset windows >/dev/null
  cmake --build --preset windows
  [ -f "$linux/build.ninja" ] || cmake --preset core >/dev/null
  cmake --build --preset core --target tavwriter-cli
fi

# A prefix of its own under build/, made on the first run; no debug output.
export WINEPREFIX=$root/build/windows-wine
export WINEDEBUG=-all
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine)
mkdir -p "$WINEPREFIX"
"$wine" cmd /c exit >/dev/null 2>&1 || true  # the prefix's first start, quiet

failed=0
fail() { echo "windows-test: FAILED: $*" >&2; failed=1; }

# --- The test programs -----------------------------------------------------------------------
# Tests that cannot hold on Windows, with the reason.  Tests of what only POSIX has (FIFOs,
# access bits, symbolic links) are in posix_*_test.cpp files, which the Windows build leaves
# out; these are the ones left inside shared files.
fifo="Windows has no FIFOs"
link="symbolic links: Wine cannot make them (std::filesystem::create_symlink fails)"
mode="POSIX access bits: Windows keeps an access list and a read-only flag instead"
declare -A skip=(
  [test_app]="StationStart.TheFolderIsTheStationsAloneAndUserIsAFolderOfItsOwn:StationStart.ExitLeavesTheFilesOfALinkedUserAlone"  # $link
  [test_cli]="CliConventions.OutputThatCannotBeWrittenFailsTheRun:CliSecretsTest.TheSecretsFileStandsInForTheCommandLine:CliSecretsTest.AFileOthersMayReadIsRefused:CliStart.ALinkedUserIsRefusedAndALinkedLogIsTaken"
  # OutputThatCannotBeWritten: bash pipes and /dev/full; CliSecrets: $mode (chmod 600);
  # ALinkedUser: $link
  [test_common]="WriteFileAtomically.AnExistingFileKeepsItsModeAndNewSecretsAreTheOwners:WriteFileAtomically.LinksAreFollowedAndOtherKindsRefused:OtherFileKinds.*"
  # AnExistingFile: $mode; LinksAreFollowed: $link; OtherFileKinds: $fifo and $link
  [test_config]="TypeDialogTest.AProductListFileThatCannotBeReadOrWrittenIsReportedByName:CfgFileTest.AFailedSaveKeepsTheEarlierFile:CfgFileTest.OnlyARegularFileIsLoaded"
  # $fifo; AFailedSave: a file size limit (RLIMIT_FSIZE) stands in for a full disk
  [test_image]="ProgramLoadTest.ObjcopyHexOfAWholeWindowIsTheBinary:ProgramLoadTest.OnlyARegularFileIsLoaded:ProgramLoadTest.ALinkInUserIsNotFollowed"
  # Objcopy: runs the build machine's objcopy; $fifo; $link
  [test_link]="FileTransferTest.AnImageThatIsNoFileIsRefusedBeforeTheWriterIsTold"  # $fifo
  [test_options]="OptionDialogTest.AUserDataFileThatCannotBeReadIsRefused"  # $fifo
  [test_platform]="LockFiles.WhatCannotBeLockedSaysWhy:LockFiles.AFifoUnderTheNameIsRefusedAtOnce:WorkFolderLockFile.OneStationPerFolder"
  # $link; $fifo
  [test_production]="ProductionRunTest.TheProgramsExitStatus:PieceTime.IsoTimeCarriesTheOffsetOfItsDate"
  # TheProgramsExitStatus: runs the program through a POSIX shell; IsoTime: sets TZ to POSIX
  # rule texts (CET-1CEST,M3.5.0,M10.5.0/3), whose change dates the Windows C library ignores
  [test_project]="ProjectFileTest.OnlyARegularFileIsLoaded:ProjectDialogTest.UnreadableSettingsAndEmptyCodesUnlockNothing"
  # $fifo; $link
  [test_readback]="ReadDlgTest.AReadBackFileThatIsNoFileIsReportedAndNothingIsShownOrSaved"  # $fifo
)
for program in "$build"/tests/test_*.exe; do
  name=$(basename "$program" .exe)
  filter="*"
  [ -n "${skip[$name]:-}" ] && filter="*:-${skip[$name]}"
  echo "== $name (under Wine)"
  log=$build/tests/$name.log
  if ! (cd "$build/tests" && "$wine" "$program" --gtest_brief=1 "--gtest_filter=$filter") >"$log" 2>&1; then
    tail -n 40 "$log"
    fail "$name"
  else
    grep -E "^\[  PASSED  \]" "$log" || true
  fi
done

# --- The same jobs on both builds --------------------------------------------------------------
jobs=$build/jobs
rm -rf "$jobs"
mkdir -p "$jobs"
examples=$root/examples
# name | options | type step | example
cases=(
  "kr35xx||type=KR3579,LQ032|kr35xx-KR3579.h16"
  "record||type=KR3548,28 pins|record-KR3548.h16"
  "vt|--sim-firmware 3.37,2|type=VT8370,LA044|vt-VT8370.h16"
)

# Every file of a job's folder, its name's time stamp and the times in its text masked.
normalise() {
  local from=$1 to=$2
  mkdir -p "$to"
  (cd "$from" && find . -type f ! -name tavwriter.lock | sort) | while read -r f; do
    local masked
    masked=$(printf '%s' "$f" | sed -E 's/[0-9]{14}/YYYYMMDDhhmmss/g')
    mkdir -p "$to/$(dirname "$masked")"
    sed -E 's#[0-9]{4}/[0-9]{2}/[0-9]{2}#YYYY/MM/DD#g; s#[0-9]{2}:[0-9]{2}:[0-9]{2}#hh:mm:ss#g;
            s/[0-9]{14}/YYYYMMDDhhmmss/g' "$from/$f" >"$to/$masked"
  done
}

for c in "${cases[@]}"; do
  IFS='|' read -r job options typestep example <<<"$c"
  for side in linux windows; do
    dir=$jobs/$job/$side
    mkdir -p "$dir/run/w"
    if [ $side = linux ]; then
      cli=("$linux/tavwriter-cli")
    else
      cli=("$wine" "$build/tavwriter-cli.exe")
    fi
    # shellcheck disable=SC2086
    (cd "$dir/run" &&
       "${cli[@]}" --workdir w --writer sim $options "$typestep" "load=$examples/$example" \
         download auto project-save=job.tav project-load=job.tav read=read.rpt convert=read.rpt \
         >stdout.txt 2>stderr.txt) || fail "$job: $side run (status $?): $(tail -n 3 "$dir/run/stderr.txt")"
    normalise "$dir/run" "$dir/masked"
  done
  if diff -r "$jobs/$job/linux/masked" "$jobs/$job/windows/masked" >"$jobs/$job/diff.txt"; then
    files=$(cd "$jobs/$job/linux/masked" && find . -type f | wc -l)
    echo "== $job: $files files the same on Linux and Windows"
  else
    head -n 40 "$jobs/$job/diff.txt"
    fail "$job: Linux and Windows differ ($jobs/$job/diff.txt)"
  fi
done

if [ $failed -ne 0 ]; then
  echo "windows-test: FAILED" >&2
  exit 1
fi
echo "windows-test: all passed"
