#!/usr/bin/env bash
# scenario.exe started as Explorer starts it (a console of its own, here by
# Wine's `start`, with no arguments) is the studio of its own folder: it asks
# the system to open the browser on its address (Wine hands that to
# xdg-open, which a script of ours stands in for and writes down), and the
# address answers with the pairs of that folder. From a prompt with no
# arguments it prints its usage, status 64.
# Usage: studio_desktop.sh WINE SCENARIO_EXE. Exit 77 (skipped) without Wine or curl.
set -u
wine=$1 exe=$2
for p in "$wine" curl; do command -v "$p" >/dev/null 2>&1 || { echo "SALTATO: manca $p"; exit 77; }; done
export WINEDEBUG=-all
unset DISPLAY
lavoro=$(mktemp -d)
segno=$(basename "$lavoro")
# The studio lives until its console closes: end every process of this run's
# copy, found by the folder's unique name.
trap 'pkill -9 -f "$segno" 2>/dev/null; rm -rf "$lavoro"' EXIT
fallito=0
male() { echo "FALLITO: $*"; fallito=1; }

mkdir -p "$lavoro/programma" "$lavoro/bin"
cp "$exe" "$lavoro/programma/scenario.exe"
"$wine" "$lavoro/programma/scenario.exe" sources "$lavoro/programma" >/dev/null 2>&1 ||
  { echo "FALLITO: scenario.exe sources"; exit 1; }

"$wine" "$lavoro/programma/scenario.exe" >"$lavoro/prompt.txt" 2>&1
s=$?
[ "$s" = 64 ] && grep -q '^uso: scenario' "$lavoro/prompt.txt" ||
  male "da un prompt senza argomenti: stato $s, non l'uso: $(head -3 "$lavoro/prompt.txt")"

printf '#!/bin/sh\nprintf "%%s\\n" "$1" >"%s/indirizzo"\n' "$lavoro" >"$lavoro/bin/xdg-open"
chmod +x "$lavoro/bin/xdg-open"
PATH="$lavoro/bin:$PATH" "$wine" start /unix "$lavoro/programma/scenario.exe" >/dev/null 2>&1 &
# Wine's first start of a prefix can take a while: wait for the address, not a time.
for _ in $(seq 600); do [ -s "$lavoro/indirizzo" ] && break; sleep 0.1; done
indirizzo=$(head -1 "$lavoro/indirizzo" 2>/dev/null)
case "$indirizzo" in
  http://127.0.0.1:*/\?t=*) ;;
  *) echo "FALLITO: il browser non è stato chiesto all'indirizzo dello studio: «$indirizzo»"; exit 1 ;;
esac
pagina=$(curl -s --max-time 20 "$indirizzo")
echo "$pagina" | grep -qi '<html' || male "l'indirizzo non dà la pagina dello studio"
dati=$(curl -s --max-time 60 "${indirizzo/\/\?t=/\/dati?t=}")
echo "$dati" | grep -q '"linea":"FerziaPS-Calvorano","treno":"24617"' ||
  male "lo studio non elenca la coppia della sua cartella: $dati"
senza=$(curl -s -o /dev/null -w '%{http_code}' --max-time 20 "${indirizzo%%\?t=*}dati")
[ "$senza" = 200 ] && male "senza la chiave lo studio risponde 200"

[ "$fallito" = 0 ] && echo "scenario.exe senza argomenti, con la sua console: lo studio di $segno risponde e il browser è chiesto al sistema"
exit "$fallito"
