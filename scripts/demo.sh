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
# A model with bells, door periods, groups, messages and fingerprint templates (RK-B) and
# network settings (ending in N).
SIM_ARGS+=(--model "${MIRELO_DEMO_MODEL:-RK-BN}")
if "$ROOT/$BUILD/mirelo-termsim" --help 2>/dev/null | grep -q -- '--seed-records'; then
  SIM_ARGS+=(--seed-records 200)
fi
if "$ROOT/$BUILD/mirelo-termsim" --help 2>/dev/null | grep -q -- '--punch-every'; then
  SIM_ARGS+=(--punch-every 20)
fi
"$ROOT/$BUILD/mirelo-termsim" "${SIM_ARGS[@]}" &
SIM_PID=$!
# A second terminal that holds enrolled users (made up on its first start), to back up users
# and fingerprints from and restore or upload them to the first.
PORT2=$((PORT + 1))
SIM2_ARGS=(--listen "127.0.0.1:$PORT2" --state "$HOME_DIR/termsim2-state.json" --serial-number 20001
           --model "${MIRELO_DEMO_MODEL:-RK-BN}")
[ -f "$HOME_DIR/termsim2-state.json" ] || SIM2_ARGS+=(--seed-users 12)
"$ROOT/$BUILD/mirelo-termsim" "${SIM2_ARGS[@]}" &
SIM2_PID=$!
trap 'kill $SIM_PID $SIM2_PID 2>/dev/null || true' EXIT
sleep 1

# Register the simulated terminal once the registry exists.
if "$ROOT/$BUILD/mirelo-cli" --home "$HOME_DIR" terminals list >/dev/null 2>&1; then
  if ! "$ROOT/$BUILD/mirelo-cli" --home "$HOME_DIR" terminals list | grep -q '20000'; then
    "$ROOT/$BUILD/mirelo-cli" --home "$HOME_DIR" terminals add --number 1 --id 20000 \
      --name "Demo" --tcp "127.0.0.1:$PORT" || true
  fi
  if ! "$ROOT/$BUILD/mirelo-cli" --home "$HOME_DIR" terminals list | grep -q '20001'; then
    "$ROOT/$BUILD/mirelo-cli" --home "$HOME_DIR" terminals add --number 2 --id 20001 \
      --name "Demo users" --tcp "127.0.0.1:$PORT2" || true
  fi
fi

# Sample employees for the simulator's punches (users 1 to 100), so the record and live grids
# show names; only into a fresh SQLite demo database. User 100 is left out of the register: the
# record tab's status bar (and `mirelo-cli records count`) counts that user's punches as not
# shown, for an unknown employee.
DB="$HOME_DIR/Kadrix.db"
if command -v sqlite3 >/dev/null && [ -f "$DB" ] &&
   [ "$(sqlite3 "$DB" 'select count(*) from Userinfo' 2>/dev/null)" = "0" ]; then
  FAMILY=(王 李 张 刘 陈 杨 赵 黄 周 吴)
  GIVEN=(伟 芳 娜 敏 静 强 磊 洋 艳 军)
  {
    echo "BEGIN;"
    echo "INSERT INTO Dept (Deptid, DeptName, SupDeptid) SELECT 1, '总公司', 0 WHERE NOT EXISTS (SELECT 1 FROM Dept WHERE SupDeptid = 0);"
    echo "INSERT INTO Dept (Deptid, DeptName, SupDeptid) SELECT 2, '生产部', 1 WHERE NOT EXISTS (SELECT 1 FROM Dept WHERE Deptid = 2);"
    echo "INSERT INTO Dept (Deptid, DeptName, SupDeptid) SELECT 3, '行政部', 1 WHERE NOT EXISTS (SELECT 1 FROM Dept WHERE Deptid = 3);"
    for n in $(seq 1 99); do
      name="${FAMILY[$(( (n - 1) % 10 ))]}${GIVEN[$(( (n - 1) / 10 % 10 ))]}"
      dept=$(( n % 3 + 1 ))
      echo "INSERT INTO Userinfo (Userid, Name, Deptid, Duty, MgFlag, UserFlag, Groupid) VALUES ('$n', '$name', $dept, '职员', 0, 1, 1);"
    done
    echo "COMMIT;"
  } | sqlite3 "$DB" || true
fi

# The desk scanner is simulated: two fingers and a script that presses them in turn (each twice,
# lifted in between), so the employee dialog's enrollment page can enroll a finger.
SCANNER="$HOME_DIR/scanner"
if [ ! -d "$SCANNER" ]; then
  mkdir -p "$SCANNER"
  for f in thumb index; do
    head -c 256 /dev/urandom >"$SCANNER/$f.fea" # a finger's feature: 256 bytes
  done
  printf '%s\n' '# place FINGER MS / lift MS; repeats from the top' \
    'place thumb 1500' 'lift 800' 'place thumb 1500' 'lift 2500' \
    'place index 1500' 'lift 800' 'place index 1500' 'lift 2500' >"$SCANNER/script.txt"
fi
SETTINGS="$HOME_DIR/DOZurov.dat"
if ! grep -qi '^ScannerSimulation=' "$SETTINGS" 2>/dev/null; then
  if grep -qi '^\[System\]' "$SETTINGS" 2>/dev/null; then
    sed -i 's/^\[[Ss]ystem\]\r\?$/&\nScannerSimulation=scanner\r/' "$SETTINGS"
  else
    printf '[System]\r\nScannerSimulation=scanner\r\n' >>"$SETTINGS"
  fi
fi

echo "Simulated terminals: 127.0.0.1:$PORT (serial 20000, punches) and 127.0.0.1:$PORT2 (serial 20001, 12 enrolled users). Data folder: $HOME_DIR"
echo "Simulated desk scanner: $SCANNER (script.txt places and lifts the fingers)"
MIRELO_HOME="$HOME_DIR" "$ROOT/$BUILD/mirelo"
