#!/usr/bin/env bash
# Cancel during a whole build on Windows stops the setup and every process that it started,
# checked by process id: app/cancel_test.cpp (test_app.exe, the whole launcher library for
# Windows) drives the application record headless under Wine, against the loopback code host
# started here, whose served folder it fills with its archives.
source "$(dirname "$0")/lib.sh"

: "${TRELLIC_APP_TEST:?the test program of app/}"
mkdir -p "$work/host"
start_code_host "$work/host"
TRELLIC_TEST_CODE_HOST="$code_host_url" TRELLIC_TEST_HOST_ROOT="$(win_path "$work/host")" \
  timeout "$program_time_limit" "$WINE" "$TRELLIC_APP_TEST" </dev/null ||
  fail "the test program failed (status $?); the code host saw: $(cat "$code_host_log")"
