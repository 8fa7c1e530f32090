#!/usr/bin/env bash
# Paper trading against the brokerage server with kills: trevik-headless --broker trades
# against trevik-simbroker while the server is killed (SIGKILL) KILLS times and the program
# KILLS times, at random moments, each started again on the same home folder. At the end both
# are stopped in order and the book is compared with the server's brokerage.
#
#   scripts/server_soak.sh [KILLS]        (default 5)
#
# Environment: TREVIK_SIMBROKER and TREVIK_HEADLESS (the programs; default under
# build/release), SOAK_SEED (the seed of the kill moments), SOAK_PACE (market seconds per
# wall-clock second, default 60), SOAK_MAX_DELAY_S (the latest kill after the last one, default
# 4), SOAK_SETTLE_S (undisturbed trading before the end, default 6), SOAK_PROGRAM_LOGS_IN_AGAIN
# (1, the default: after a server kill the program stays and logs in again by itself, with its
# backoff; 0: a program whose server was killed is started again as well).
#
# Prints kills of each, restarts, refused restarts, the program's position and the brokerage's,
# the closed contracts of each, and "book equals brokerage: yes" or "no". Exit status 0 when the
# book equals the brokerage and no restart was refused; 1 otherwise; 2 on bad use; 77 when a
# program is not built.
set -uo pipefail
cd "$(dirname "$0")/.."

kills=${1:-5}
if ! [[ "$kills" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/server_soak.sh [KILLS]" >&2
  exit 2
fi
simbroker=${TREVIK_SIMBROKER:-build/release/apps/simbroker/trevik-simbroker}
program=${TREVIK_HEADLESS:-build/release/apps/headless/trevik-headless}
for needed in "$simbroker" "$program"; do
  if [[ ! -x "$needed" ]]; then
    echo "server_soak: $needed is not built" >&2
    exit 77
  fi
done
if ! command -v sqlite3 >/dev/null; then
  echo "server_soak: sqlite3 is needed (scripts/install-deps.sh)" >&2
  exit 77
fi
seed=${SOAK_SEED:-$$}
pace=${SOAK_PACE:-60}
max_delay=${SOAK_MAX_DELAY_S:-4}
settle=${SOAK_SETTLE_S:-6}
logs_in_again=${SOAK_PROGRAM_LOGS_IN_AGAIN:-1}
RANDOM=$seed

work=$(mktemp -d -t trevik_server_soak.XXXXXX)
chmod 700 "$work"
server_home=$work/server
program_home=$work/program
socket=$work/simbroker.sock
export XDG_RUNTIME_DIR=$work
export XDG_CONFIG_HOME=$work/config
server=0
child=0
cleanup() {
  for pid in "$child" "$server"; do
    if [[ $pid -ne 0 ]]; then
      kill -9 "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits at most SECONDS for the process to end; its exit status, or 255 when it did not.
wait_bounded() {
  local pid=$1 seconds=$2 tenths=0
  while kill -0 "$pid" 2>/dev/null; do
    if [[ $tenths -ge $((seconds * 10)) ]]; then
      kill -9 "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      return 255
    fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
  wait "$pid" 2>/dev/null
}

start_server() {
  local lines
  lines=$(grep -c "listening on" "$work/server.log" 2>/dev/null || true)
  "$simbroker" --home "$server_home" --listen "unix:$socket" --pace "$pace" \
    2>>"$work/server.log" &
  server=$!
  for _ in $(seq 200); do
    if [[ $(grep -c "listening on" "$work/server.log" 2>/dev/null || true) -gt ${lines:-0} ]]; then
      return 0
    fi
    sleep 0.1
  done
  echo "server_soak: the server did not start:" >&2
  tail -5 "$work/server.log" >&2
  exit 1
}

# A day loss limit and a day goal would end the trading early; the soak wants orders.
program_args=(--home "$program_home" --broker "unix:$socket" --realtime --start-trading
              --duration 8640000 --set day_loss_limit=2000000 --set day_profit_goal_use=0
              --summary-json "$work/summary.json")
refusal="프로그램과 HTS와의 잔고가 맞지 않습니다"
starts=0
start_program() {
  "$program" "${program_args[@]}" >>"$work/program.out" 2>>"$work/program.err" &
  child=$!
  starts=$((starts + 1))
}

kill_program() {
  if [[ $child -ne 0 ]]; then
    kill -9 "$child" 2>/dev/null
    wait "$child" 2>/dev/null
    child=0
  fi
}

start_server
start_program
# The kills in a random order: s for the server, p for the program.
events=()
for _ in $(seq "$kills"); do
  events+=(s p)
done
for ((i = ${#events[@]} - 1; i > 0; i--)); do
  j=$((RANDOM % (i + 1)))
  swap=${events[$i]}
  events[$i]=${events[$j]}
  events[$j]=$swap
done
server_kills=0
program_kills=0
ended_by_itself=0
for event in "${events[@]}"; do
  sleep "$((RANDOM % max_delay + 1)).$((RANDOM % 10))"
  if ! kill -0 "$child" 2>/dev/null; then
    # The program ended on its own (a refused start-up, an error): counted and started again.
    wait "$child" 2>/dev/null
    ended_by_itself=$((ended_by_itself + 1))
    start_program
    continue
  fi
  if [[ $event == s ]]; then
    kill -9 "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server_kills=$((server_kills + 1))
    start_server
    if [[ $logs_in_again -ne 1 ]]; then
      kill_program
      start_program
    fi
  else
    kill_program
    program_kills=$((program_kills + 1))
    start_program
  fi
done
sleep "$settle"
# The end in order: the program shuts down (open sets saved), then the server writes its state.
kill -TERM "$child" 2>/dev/null
wait_bounded "$child" 30
last=$?
child=0
kill -TERM "$server" 2>/dev/null
wait_bounded "$server" 30
server_status=$?
server=0

refused=$(grep -c "$refusal" "$work/program.out" 2>/dev/null || true)
state="$server_home/sim/brokerage.state"
database=$(ls "$program_home"/DataBase/qxvn_trevik2_*.db 2>/dev/null | head -1)
if [[ ! -f "$state" || -z "$database" || ! -f "$work/summary.json" ]]; then
  echo "server_soak: no brokerage state, trade store or summary" >&2
  tail -5 "$work/program.out" "$work/server.log" >&2
  exit 1
fi
# The brokerage's position of the traded item, signed (+ long, - short).
broker_position=$(awk '$1 == "position" && $2 == "NQZ20" {print ($3 == 2 ? $4 : -$4)}' "$state")
broker_position=${broker_position:-0}
book_position=$(sed -n 's/.*"engine_position": \(-\?[0-9]*\).*/\1/p' "$work/summary.json")
broker_closed=$(awk '$1 == "closed" {print $2}' "$state")
store_closed=$(sqlite3 "$database" "select coalesce(sum(tr_volume),0) from TvTradingLog")
equal=no
if [[ "$book_position" == "$broker_position" && "$store_closed" == "${broker_closed:-0}" ]]; then
  equal=yes
fi

echo "server kills: $server_kills, program kills: $program_kills (seed $seed, pace $pace)"
logins_again=$(grep -c "서버에 다시 접속되었습니다" "$work/program.out" 2>/dev/null || true)
echo "program starts: $starts, ended by itself: $ended_by_itself, refused restarts: $refused"
echo "logged in again after a server kill: $logins_again"
echo "positions: book $book_position, brokerage $broker_position"
echo "closed contracts: store $store_closed, brokerage ${broker_closed:-0}"
echo "last run: status $last, server: status $server_status"
echo "book equals brokerage: $equal"
if [[ $equal == yes && $refused -eq 0 ]]; then
  exit 0
fi
exit 1
