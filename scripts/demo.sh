#!/usr/bin/env bash
# Starts the simulated terminal on loopback and opens the console on a demo data folder.
set -euo pipefail
BUILD="${1:-build}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
HOME_DIR="${MIRELO_DEMO_HOME:-$ROOT/demo-home}"
PORT="${MIRELO_DEMO_PORT:-5010}"
mkdir -p "$HOME_DIR"

# The program keeps its language files beside its data.
cp -f "$ROOT"/lang/*.ind "$HOME_DIR"/ 2>/dev/null || true

SIM_ARGS=(--listen "127.0.0.1:$PORT" --state "$HOME_DIR/termsim-state.json" --serial-number 20000)
if "$ROOT/$BUILD/mirelo-termsim" --help 2>/dev/null | grep -q -- '--seed-records'; then
  SIM_ARGS+=(--seed-records 200)
fi
if "$ROOT/$BUILD/mirelo-termsim" --help 2>/dev/null | grep -q -- '--punch-every'; then
  SIM_ARGS+=(--punch-every 20)
fi
"$ROOT/$BUILD/mirelo-termsim" "${SIM_ARGS[@]}" &
SIM_PID=$!
trap 'kill $SIM_PID 2>/dev/null || true' EXIT
sleep 1

# Register the simulated terminal once the registry exists.
if "$ROOT/$BUILD/mirelo-cli" --home "$HOME_DIR" terminals list >/dev/null 2>&1; then
  if ! "$ROOT/$BUILD/mirelo-cli" --home "$HOME_DIR" terminals list | grep -q '20000'; then
    "$ROOT/$BUILD/mirelo-cli" --home "$HOME_DIR" terminals add --number 1 --id 20000 \
      --name "Demo" --tcp "127.0.0.1:$PORT" || true
  fi
fi

echo "Simulated terminal: 127.0.0.1:$PORT, serial 20000. Data folder: $HOME_DIR"
MIRELO_HOME="$HOME_DIR" "$ROOT/$BUILD/mirelo"
