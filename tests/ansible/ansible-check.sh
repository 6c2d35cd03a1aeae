#!/bin/sh
# Debian's ansible-core reads the collection's module documentation, then
# runs its sample playbook against eight simulated displays in this private
# network namespace: the first run changes every display, the second
# changes none, and a run in check mode (with new content waiting) writes
# nothing to any display.
#
#   tests/netns-run.sh tests/ansible/ansible-check.sh BUILD_DIR
#
# ORVANE_ANSIBLE_KEEP=1 keeps the scratch folder (logs, fleet database,
# the devices' data) for a look afterwards.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
tree="$(cd "$here/../.." && pwd)"
bin="$(cd "$1/bin" && pwd)"
if [ "${ORVANE_NETNS_INSIDE:-}" != "1" ]; then
    echo "$0: run it through tests/netns-run.sh" >&2
    exit 2
fi
if ! command -v ansible-playbook >/dev/null; then
    echo "ansible-playbook is not installed (scripts/install-deps.sh installs ansible-core)"
    exit 77
fi

# The collection drives the fleet commands; a tree without them has
# nothing for it to drive yet.
if ! "$bin/orvane-cli" --help 2>&1 | grep -q 'inventory'; then
    echo "orvane-cli has no fleet inventory command: nothing for the collection to drive"
    exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-ansible.XXXXXX")
sim=""
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null
    wait 2>/dev/null || true
    if [ -n "${ORVANE_ANSIBLE_KEEP:-}" ]; then
        echo "kept in $scratch" >&2
    else
        rm -rf "$scratch"
    fi
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

first=198.18.7.1
count=8
"$tree/tests/netns-add-addresses.sh" "$first" "$count"
mkdir -p "$scratch/sim" "$scratch/media" "$scratch/home" "$scratch/collections/ansible_collections/orvane"
ln -s "$tree/contrib/ansible" "$scratch/collections/ansible_collections/orvane/display"
"$bin/orvane-devicesim" --count "$count" --first-address "$first" --mode net --name ORV_63K \
    --password 12345678 --data-dir "$scratch/sim" >"$scratch/sim.log" 2>&1 &
sim=$!
tries=0
until grep -qx ready "$scratch/sim.log"; do
    kill -0 "$sim" 2>/dev/null || fail "the simulated devices did not start: $(cat "$scratch/sim.log")"
    [ "$tries" -lt 100 ] || fail "the simulated devices did not start in 10 s"
    tries=$((tries + 1))
    sleep 0.1
done

export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" XDG_CACHE_HOME="$scratch/home/cache"
export ANSIBLE_COLLECTIONS_PATH="$scratch/collections" ANSIBLE_LOCAL_TEMP="$scratch/ansible-tmp"
export ANSIBLE_HOME="$scratch/home/.ansible" ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
export PATH="$bin:$PATH"
# The link's short test timings: the simulated displays answer at once.
ORVANE_TEST_LINK_TIMINGS=1500,50
export ORVANE_TEST_LINK_TIMINGS
ORVANE_PASSWORD=12345678
export ORVANE_PASSWORD

# Every module's documentation parses, with the options all modules share.
for module in orvane_status orvane_deploy orvane_settings; do
    doc="$scratch/doc-$module.txt"
    ansible-doc -t module "orvane.display.$module" >"$doc" 2>&1 ||
        fail "ansible-doc $module: $(cat "$doc")"
    for option in '= device' '- password' '- cli'; do
        grep -q "^$option" "$doc" || fail "ansible-doc $module: no \"$option\" option: $(cat "$doc")"
    done
done

# The fleet inventory: four displays in the lobby, four in the hall.
i=1
while [ "$i" -le "$count" ]; do
    site=lobby
    [ "$i" -gt 4 ] && site=hall
    orvane-cli inventory add "198.18.7.$i" --model 63K --tag "site=$site" ||
        fail "orvane-cli inventory add"
    i=$((i + 1))
done
printf 'plugin: orvane.display.fleet\n' >"$scratch/displays.orvane.yml"
ansible-inventory -i "$scratch/displays.orvane.yml" --list >"$scratch/inventory.json" ||
    fail "the inventory plugin"
python3 - "$scratch/inventory.json" <<'PY' || fail "inventory groups: $(cat "$scratch/inventory.json")"
import json, sys
inv = json.load(open(sys.argv[1]))
lobby = sorted(inv["site_lobby"]["hosts"])
assert lobby == ["198.18.7.%d" % i for i in range(1, 5)], lobby
assert len(inv["model_63K"]["hosts"]) == 8, inv["model_63K"]
host = inv["_meta"]["hostvars"]["198.18.7.5"]
assert host["ansible_host"] == "198.18.7.5" and host["orvane_model"] == "63K", host
PY

head -c 30000 /dev/urandom >"$scratch/media/promo.bin"
head -c 20000 /dev/urandom >"$scratch/media/notice.bin"

# play LOG [ansible-playbook options]: runs the sample playbook, keeps its
# recap in LOG.
play() {
    log=$1
    shift
    ansible-playbook -i "$scratch/displays.orvane.yml" "$tree/contrib/ansible/playbooks/sample.yml" \
        -e "media_dir=$scratch/media" "$@" >"$log" 2>&1 || {
        cat "$log" >&2
        fail "ansible-playbook $*"
    }
}

# recap LOG FIELD: the FIELD (changed, failed, ...) of every host's recap line.
recap() {
    grep -E '^198\.18\.7\.[0-9]+ +:' "$1" | sed -E "s/.* $2=([0-9]+).*/\\1/"
}

play "$scratch/first.log"
[ "$(recap "$scratch/first.log" ok | wc -l)" -eq "$count" ] || fail "first run: not every display in the recap"
recap "$scratch/first.log" failed | grep -qv '^0$' && fail "first run: failures: $(cat "$scratch/first.log")"
recap "$scratch/first.log" changed | grep -qx 0 && fail "first run: a display left unchanged"
[ "$(grep -c 'receiving file name=promo.bin' "$scratch/sim.log")" -eq "$count" ] ||
    fail "first run: promo.bin did not reach every display"
# The playbook's last task names each display's playlist in use.
[ "$(grep -cE '"msg": "198\.18\.7\.[0-9]+: lobby\.txt"' "$scratch/first.log")" -eq "$count" ] ||
    fail "first run: the playlist in use not named for every display: $(cat "$scratch/first.log")"

# Every display's deploy is journaled, and what it sent recorded, before
# its module returned: the second run reads both. Two orvane-cli runs at
# once (serial: 2) must not lose each other's rows.
orvane-cli journal --json >"$scratch/journal.json" || fail "orvane-cli journal"
python3 - "$scratch/journal.json" "$count" <<'PY' || fail "first run's journal: $(cat "$scratch/journal.json")"
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
deployed = sorted(r["device"] for r in rows if r["command"] == "deploy" and r["result"] == "changed")
expected = sorted("198.18.7.%d" % i for i in range(1, int(sys.argv[2]) + 1))
assert deployed == expected, deployed
PY

play "$scratch/second.log"
recap "$scratch/second.log" changed | grep -qv '^0$' &&
    fail "second run: changes reported: $(cat "$scratch/second.log")"

# New content waits; check mode shows it and touches nothing.
head -c 20000 /dev/urandom >"$scratch/media/notice.bin"
lines_before=$(wc -l <"$scratch/sim.log")
play "$scratch/check.log" --check --diff
tail -n +"$((lines_before + 1))" "$scratch/sim.log" >"$scratch/check-sim.log"
writes='SwitchO|AdjustLight|AdjustAngle|DeletePlay|ClearList|PausePlayer|ContinuePlayer|PlaySpecificItem|SetClock|SetSta|SetBreath|SetAutoStart|SetApMode|SetServer|SetUsingPlayList|SetHotspot|SetMobileData|transfer connection|receiving file'
if grep -E "$writes" "$scratch/check-sim.log"; then
    fail "check mode wrote to a display"
fi
recap "$scratch/check.log" changed | grep -qx 0 && fail "check mode: the waiting change not shown on every display"
# A module says which orvane-cli is wrong: none there, or one too old for
# "schema": 1.
# module_fails CLI TEXT: the status module with that cli fails saying TEXT.
module_fails() {
    out=$(ansible localhost -i localhost, -c local -m orvane.display.orvane_status \
        -a "device=198.18.7.1 cli=$1" 2>&1) && fail "a module with cli=$1 did not fail: $out"
    printf '%s' "$out" | grep -q "$2" || fail "a module with cli=$1 did not say \"$2\": $out"
}
module_fails "$scratch/missing/orvane-cli" "orvane-cli not found"
printf '#!/bin/sh\necho '"'"'{"device": "198.18.7.1", "ok": true, "changed": false}'"'"'\n' \
    >"$scratch/old-cli"
chmod +x "$scratch/old-cli"
module_fails "$scratch/old-cli" "too old for this collection"

echo "ansible: first run changed all $count displays, second run none, check mode wrote nothing"
