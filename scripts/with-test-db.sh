#!/usr/bin/env bash
# Runs a command with MIRELO_TEST_PG pointing at a local PostgreSQL test database when one can be
# started here; database tests then run on both engines. Without PostgreSQL they run on SQLite.
set -uo pipefail
if [ -z "${MIRELO_TEST_PG:-}" ] && [ -x "$(dirname "$0")/start-test-pg.sh" ]; then
  if conn=$(bash "$(dirname "$0")/start-test-pg.sh"); then
    export MIRELO_TEST_PG="$conn"
  fi
fi
exec "$@"
