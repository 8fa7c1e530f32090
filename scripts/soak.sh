#!/usr/bin/env bash
# Kills the trading program with SIGKILL at random moments of a replay and starts it again on
# the same home folder, KILLS times; then lets the replay run to its end and compares the book
# with the simulated brokerage, whose state is saved in the home folder and so survives each
# kill as a real brokerage would.
#
#   scripts/soak.sh [KILLS]            (default 100)
#
# Environment: TREVIK_HEADLESS (the program; default build/release/apps/headless/trevik-headless),
# SOAK_HOME (the home folder; default a new temporary one, removed at the end), SOAK_SEED (the
# seed of the kill moments), SOAK_MAX_DELAY_MS (the latest kill after a start, default 400),
# SOAK_UNTIL (the replay's end in simulated time, default 20201231060000: a month of the
# generated market, long enough for a hundred kills).
#
# Prints kills, refused restarts, inferred fills, lost and doubled closed sets (contracts the
# brokerage closed that the store's closed-trade log lacks or holds twice) and whether the
# realised profit less fees of the two agree (an exit filled while the program was away is
# booked at the last price, which can differ from its fill by the market order's slippage).
# Exit status 0 when no restart was refused, no closed set was lost or doubled and the last run
# ended normally; 1 otherwise; 2 on bad use.
set -uo pipefail
cd "$(dirname "$0")/.."

kills=${1:-100}
if ! [[ "$kills" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/soak.sh [KILLS]" >&2
  exit 2
fi
program=${TREVIK_HEADLESS:-build/release/apps/headless/trevik-headless}
if [[ ! -x "$program" ]]; then
  echo "soak: $program is not built (ninja -C build/release trevik-headless)" >&2
  exit 77
fi
if ! command -v sqlite3 >/dev/null; then
  echo "soak: sqlite3 is needed (scripts/install-deps.sh)" >&2
  exit 77
fi
seed=${SOAK_SEED:-$$}
max_delay_ms=${SOAK_MAX_DELAY_MS:-400}
until_time=${SOAK_UNTIL:-20201231060000}
# The replay's end in the brokerage's civil seconds (its clock counts civil time as UTC).
until_seconds=$(date -u -d "${until_time:0:4}-${until_time:4:2}-${until_time:6:2} ${until_time:8:2}:${until_time:10:2}:${until_time:12:2}" +%s) || exit 2
home=${SOAK_HOME:-}
made_home=0
if [[ -z "$home" ]]; then
  home=$(mktemp -d -t trevik_soak.XXXXXX)
  made_home=1
fi
runtime=$(mktemp -d -t trevik_soak_run.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
export XDG_CONFIG_HOME=$home/config
child=0
cleanup() {
  if [[ $child -ne 0 ]]; then
    kill -9 "$child" 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  rm -rf "$runtime"
  if [[ $made_home -eq 1 ]]; then
    rm -rf "$home"
  fi
}
trap cleanup EXIT
RANDOM=$seed

# A day loss limit and a day goal would end the trading early; the soak wants orders.
args=(--home "$home" --until "$until_time" --start-trading
      --set day_loss_limit=2000000 --set day_profit_goal_use=0)
refusal="프로그램과 HTS와의 잔고가 맞지 않습니다"
out=$runtime/run.out

killed=0
refused=0
ended=0
normal_ends=0  # normal ends in a row (a day's trading window closed)
runs=0
while [[ $killed -lt $kills ]]; do
  runs=$((runs + 1))
  "$program" "${args[@]}" >"$out" 2>&1 &
  child=$!
  delay=$(( (RANDOM * 32768 + RANDOM) % max_delay_ms + 1 ))
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  if kill -9 "$child" 2>/dev/null; then
    wait "$child" 2>/dev/null
    status=$?
  else
    wait "$child" 2>/dev/null
    status=$?
  fi
  child=0
  if [[ $status -eq 137 ]]; then
    normal_ends=0
    killed=$((killed + 1))
    continue
  fi
  if grep -q "$refusal" "$out"; then
    refused=$((refused + 1))
    if [[ $refused -ge 3 ]]; then
      echo "soak: three refused restarts in a row; stopping the kills" >&2
      break
    fi
    continue
  fi
  if [[ $status -eq 0 ]]; then
    # A normal end: the day's trading window closed (the next start goes on with the next
    # day), or the replay reached its end before the kills were done.
    now=$(awk '$1 == "now" {print $2}' "$home"/sim/brokerage*.state 2>/dev/null | head -1)
    normal_ends=$((normal_ends + 1))
    if [[ -n "$now" && $now -ge $until_seconds ]] || [[ $normal_ends -ge 20 ]]; then
      ended=$((ended + 1))
      break
    fi
    continue
  fi
  echo "soak: the program ended with status $status:" >&2
  tail -5 "$out" >&2
  break
done
# The last run goes to the end of the replay undisturbed.
"$program" "${args[@]}" >"$out" 2>&1
last=$?
if grep -q "$refusal" "$out"; then
  refused=$((refused + 1))
fi

# Every day's run-log file: a month's replay writes one a day.
inferred=0
for log in "$home"/Log/*.log; do
  [[ -f "$log" ]] || continue
  inferred=$((inferred + $(iconv -f CP949 -t UTF-8 "$log" 2>/dev/null | grep -ac "추정체결")))
done
state=$(ls "$home"/sim/brokerage*.state 2>/dev/null | head -1)
database=$(ls "$home"/DataBase/qxvn_trevik2_*.db 2>/dev/null | head -1)
if [[ -z "$state" || -z "$database" ]]; then
  echo "soak: no brokerage state or trade store in $home" >&2
  exit 1
fi
read -r deposit realized fees _ < <(awk '$1 == "account" {print $2, $3, $4}' "$state")
broker_closed=$(awk '$1 == "closed" {print $2}' "$state")
broker_closed=${broker_closed:-0}
read -r store_closed store_profit store_fee < <(sqlite3 -separator ' ' "$database" \
  "select coalesce(sum(tr_volume),0), coalesce(sum(tr_profit),0), coalesce(sum(tr_fee),0) from TvTradingLog")
open_fee=$(sqlite3 "$database" "select coalesce(sum(in_fee+out_fee),0) from TvTrading where tr_id<>0")
# The brokerage's life in won: the deposit takes each finished day's profit less fees.
verdict=$(awk -v d="$deposit" -v r="$realized" -v f="$fees" -v p="$store_profit" \
  -v sf="$store_fee" -v of="$open_fee" 'BEGIN {
    broker_net = d - 100000000 + r - f;
    store_net = (p - sf - of) * 1200;
    diff = store_net - broker_net; if (diff < 0) diff = -diff;
    printf "%.0f %.0f %s", broker_net, store_net, (diff < 1 ? "yes" : "no")
  }')
read -r broker_net store_net agree <<<"$verdict"
lost=0
doubled=0
if [[ $broker_closed -gt $store_closed ]]; then
  lost=$((broker_closed - store_closed))
elif [[ $store_closed -gt $broker_closed ]]; then
  doubled=$((store_closed - broker_closed))
fi

echo "kills: $killed (runs $runs, seed $seed, kill within ${max_delay_ms} ms of a start)"
if [[ $ended -ne 0 ]]; then
  echo "note: the replay reached $until_time before the kills were done (SOAK_UNTIL)"
fi
echo "refused restarts: $refused"
echo "inferred fills: $inferred"
echo "closed contracts: brokerage $broker_closed, store $store_closed"
echo "lost closed sets: $lost"
echo "doubled closed sets: $doubled"
echo "profit less fees (won): brokerage $broker_net, store $store_net, agree: $agree"
echo "last run: status $last"
if [[ $refused -eq 0 && $lost -eq 0 && $doubled -eq 0 && $last -eq 0 ]]; then
  exit 0
fi
exit 1
