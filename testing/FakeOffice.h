#pragma once
// A stand-in for LibreOffice in converter tests, written as a shell script into a test
// folder and named through VARSK_SOFFICE. It behaves by FAKE_OFFICE_MODE:
//   copy  every input given becomes a copy of $FAKE_OFFICE_PDF in --outdir, named
//         after the input with ".pdf"
//   hang  starts a child that sleeps, writes that child's pid to $FAKE_OFFICE_PIDFILE
//         and sleeps itself: a LibreOffice that never ends
//   flood writes its pid to $FAKE_OFFICE_PIDFILE, then makes a file in --outdir 100 GB
//         long at once, then one that grows by a megabyte at a time without end, adding
//         each size it got to $FAKE_OFFICE_RECORD (one line each); when a write fails
//         it sleeps: a LibreOffice that writes past any bound
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testing/TestFolder.h"

inline std::string WriteFakeOffice(const std::filesystem::path& folder)
{
    const std::filesystem::path script = folder / "fake-soffice";
    TestFolder::Write(script, R"(#!/bin/sh
if [ "$FAKE_OFFICE_MODE" = hang ]; then
  sleep 600 &
  echo $! > "$FAKE_OFFICE_PIDFILE"
  sleep 600
  exit 0
fi
outdir=
while [ $# -gt 0 ]; do
  case "$1" in
    --outdir) outdir=$2; shift 2; continue ;;
    --convert-to) shift 2; continue ;;
    -*) shift; continue ;;
  esac
  if [ "$FAKE_OFFICE_MODE" = flood ]; then
    echo $$ > "$FAKE_OFFICE_PIDFILE"
    out="$outdir/flood.pdf"
    truncate -s 100G "$out" 2>/dev/null
    wc -c < "$out" >> "$FAKE_OFFICE_RECORD"
    rm -f "$out"
    while head -c 1048576 /dev/zero >> "$out" 2>/dev/null; do wc -c < "$out" >> "$FAKE_OFFICE_RECORD"; done
    sleep 600
  fi
  name=$(basename "$1"); cp "$FAKE_OFFICE_PDF" "$outdir/${name%.*}.pdf"; shift
done
)");
    chmod(script.c_str(), 0755);
    return script.string();
}
