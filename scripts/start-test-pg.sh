#!/usr/bin/env bash
# Makes a local PostgreSQL usable for the database tests: starts (or creates) the default cluster,
# makes sure the role and database mirelo_test exist, keeps the role's password in the caller's
# ~/.pgpass (the connection string never holds it) and prints the connection string on stdout.
# Safe to run again. Exits non-zero when PostgreSQL cannot be made usable.
set -euo pipefail

# Everything but the final connection string goes to stderr.
exec 3>&1 1>&2

ROLE=mirelo_test
DB=mirelo_test
HOST=127.0.0.1

fail() {
  echo "start-test-pg: $*"
  exit 1
}

command -v pg_lsclusters >/dev/null 2>&1 || fail "PostgreSQL is not installed (scripts/install-deps.sh)"

as_postgres() {
  if [ "$(id -un)" = postgres ]; then
    "$@"
  elif [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    sudo -n -u postgres "$@"
  fi
}

VERSION=${MIRELO_PG_VERSION:-$(ls /usr/lib/postgresql 2>/dev/null | sort -V | tail -n 1)}
[ -n "$VERSION" ] || fail "no PostgreSQL server version found in /usr/lib/postgresql"

if ! pg_lsclusters -h | awk -v v="$VERSION" '$1 == v && $2 == "main" { found = 1 } END { exit !found }'; then
  if [ "$(id -u)" -eq 0 ]; then
    pg_createcluster "$VERSION" main || fail "cannot create cluster $VERSION/main"
  else
    fail "cluster $VERSION/main does not exist and creating it needs root"
  fi
fi

PORT=$(pg_lsclusters -h | awk -v v="$VERSION" '$1 == v && $2 == "main" { print $3 }')
STATUS=$(pg_lsclusters -h | awk -v v="$VERSION" '$1 == v && $2 == "main" { print $4 }')
start_cluster() {
  # The server must inherit no descriptor but 0 to 2: our caller reads fd 3 through a pipe until
  # every holder has closed it, and whoever runs the tests may wait on its own pipes the same way.
  local fd
  for fd in /proc/self/fd/*; do
    fd=${fd##*/}
    [ "$fd" -gt 2 ] && eval "exec $fd>&-" 2>/dev/null
  done
  if [ "$(id -u)" -eq 0 ]; then
    pg_ctlcluster "$VERSION" main start || fail "cannot start cluster $VERSION/main"
  else
    pg_ctlcluster "$VERSION" main start 2>/dev/null || sudo -n pg_ctlcluster "$VERSION" main start ||
      fail "cannot start cluster $VERSION/main"
  fi
}
if [ "$STATUS" != online ]; then
  (start_cluster) || exit 1
fi

for _ in $(seq 1 30); do
  pg_isready -q -h "$HOST" -p "$PORT" && break
  sleep 1
done
pg_isready -q -h "$HOST" -p "$PORT" || fail "server on $HOST:$PORT does not accept connections"

# The password lives only in ~/.pgpass of the user who runs the tests; reuse it when present.
PGPASS="${HOME}/.pgpass"
PASSWORD=""
if [ -f "$PGPASS" ]; then
  PASSWORD=$(awk -F: -v h="$HOST" -v p="$PORT" -v d="$DB" -v u="$ROLE" \
    '$1 == h && $2 == p && $3 == d && $4 == u { print $5; exit }' "$PGPASS")
fi
if [ -z "$PASSWORD" ]; then
  PASSWORD=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
  touch "$PGPASS"
  chmod 600 "$PGPASS"
  echo "$HOST:$PORT:$DB:$ROLE:$PASSWORD" >>"$PGPASS"
fi
chmod 600 "$PGPASS"

psql_admin() {
  as_postgres psql -X -q -v ON_ERROR_STOP=1 -p "$PORT" "$@"
}

# The password is alphanumeric, so it can sit in the statement as it is.
if [ "$(psql_admin -tAc "SELECT 1 FROM pg_roles WHERE rolname = '$ROLE'")" != 1 ]; then
  psql_admin -c "CREATE ROLE $ROLE LOGIN PASSWORD '$PASSWORD'" || fail "cannot create role $ROLE"
else
  psql_admin -c "ALTER ROLE $ROLE LOGIN PASSWORD '$PASSWORD'" || fail "cannot set the password of $ROLE"
fi
if [ "$(psql_admin -tAc "SELECT 1 FROM pg_database WHERE datname = '$DB'")" != 1 ]; then
  psql_admin -c "CREATE DATABASE $DB OWNER $ROLE ENCODING 'UTF8' TEMPLATE template0" ||
    fail "cannot create database $DB"
fi

# Check the way the tests will connect: TCP, password from ~/.pgpass.
PGPASSFILE="$PGPASS" psql -X -q -h "$HOST" -p "$PORT" -U "$ROLE" -d "$DB" -w -tAc "SELECT 1" >/dev/null ||
  fail "cannot log in as $ROLE on $HOST:$PORT"

echo "Driver=QPSQL;Host=$HOST;Port=$PORT;Database=$DB;User=$ROLE" >&3
