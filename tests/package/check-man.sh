#!/bin/sh
# Renders a man page as man(1) shows it and fails on any warning of troff's.
# Exits 77 (skipped) where neither groff nor man is installed.
set -u
page=$1
if command -v groff >/dev/null 2>&1; then
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  status=$?
elif command -v man >/dev/null 2>&1; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  status=$?
else
  echo "neither groff nor man is installed: $page not checked"
  exit 77
fi
if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  echo "$page: rendering failed or warned (status $status)"
  exit 1
fi
echo "$page renders without warnings"
