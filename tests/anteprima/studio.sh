#!/usr/bin/env bash
# `scenario studio DIR` from a plain HTTP client: it lists every pair of
# sources in DIR with its check's verdict, runs check as the page asks it,
# and refuses every request without the key or from a foreign Origin, and
# an action on names that are no pair of DIR, without a file of DIR changed;
# then the page's actions write what their subcommands write, and no more.
# Usage: studio.sh SCENARIO [WINE]. Exit 77 (skipped) when WINE is given but missing.
set -u
programma=$1 wine=${2:-}
if [ -n "$wine" ]; then
  command -v "$wine" >/dev/null 2>&1 || { echo "SALTATO: manca $wine"; exit 77; }
  export WINEDEBUG=-all
  unset DISPLAY
fi
qui=$(cd "$(dirname "$0")" && pwd)
. "$qui/server.sh"
lavoro=$(mktemp -d)
trap '[ -n "${pid_server:-}" ] && kill -9 "$pid_server" 2>/dev/null; rm -rf "$lavoro"' EXIT
fallito=0
male() { echo "FALLITO: $*"; fallito=1; }
lancia() { if [ -n "$wine" ]; then "$wine" "$programma" "$@"; else "$programma" "$@"; fi; }

dir="$lavoro/scenari"
lancia sources "$dir" >/dev/null 2>&1 || { echo "FALLITO: scenario sources"; exit 1; }
cp "$dir/FerziaPS-Calvorano_24617-.txt" "$dir/FerziaPS-Calvorano_9999-.txt"
set -m
# The program itself in the background, not a function's subshell: the
# interruption below must reach it.
if [ -n "$wine" ]; then
  "$wine" "$programma" studio "$dir" --port 0 >"$lavoro/server.txt" 2>&1 &
else
  "$programma" studio "$dir" --port 0 >"$lavoro/server.txt" 2>&1 &
fi
pid_server=$!
set +m
leggi_indirizzo "$lavoro/server.txt" || exit 1
origine="http://127.0.0.1:$porta"

# METHOD TARGET ORIGIN BODY: the whole answer (status line first).
chiedi() {
  (
    trap '' PIPE
    local p=${porta_chiesta:-$porta}
    exec 3<>"/dev/tcp/127.0.0.1/$p" || exit
    local testa="$1 $2 HTTP/1.1\r\nHost: 127.0.0.1:$p\r\nConnection: close\r\n"
    [ -n "$3" ] && testa+="Origin: $3\r\n"
    [ "$1" = POST ] && testa+="Content-Type: application/json\r\nContent-Length: ${#4}\r\n"
    printf "$testa\r\n%s" "$4" >&3 2>/dev/null
    timeout 20 cat <&3 2>/dev/null
  )
}
stato() { chiedi "$@" | head -1 | awk '{ print $2 }'; }
istantanea() { (cd "$dir" && ls -la --time-style=full-iso && cat ./*) | md5sum; }

elenco=$(chiedi GET "/dati?t=$chiave" "" "")
for treno in 24617 9999; do
  echo "$elenco" | grep -q "\"codice\":0,\"errore_io\":\"\",\"linea\":\"FerziaPS-Calvorano\",\"treno\":\"$treno\"" ||
    male "l'elenco non ha FerziaPS-Calvorano $treno senza errori: $elenco"
done
check=$(chiedi POST "/modifica?t=$chiave" "$origine" \
  '{"azione":"check","linea":"FerziaPS-Calvorano","treno":"9999"}')
echo "$check" | head -1 | grep -q ' 200 ' && echo "$check" | grep -q 'nessun errore' ||
  male "check dalla pagina: $check"

prima=$(istantanea)
compila='{"azione":"compile","linea":"FerziaPS-Calvorano","treno":"24617"}'
# name | method | target | origin | body | the status that passes
casi=(
  "elenco senza chiave|GET|/dati|||403"
  "pagina senza chiave|GET|/|||403"
  "compile senza chiave|POST|/modifica|$origine|$compila|403"
  "compile con chiave errata|POST|/modifica?t=${chiave}0|$origine|$compila|403"
  "compile da un'altra origine|POST|/modifica?t=$chiave|http://attaccante.example|$compila|403"
  "compile senza origine|POST|/modifica?t=$chiave||$compila|403"
  "compile di una coppia assente|POST|/modifica?t=$chiave|$origine|{\"azione\":\"compile\",\"linea\":\"..\",\"treno\":\"x\"}|400"
  "nuovo fuori dalla cartella|POST|/modifica?t=$chiave|$origine|{\"azione\":\"nuovo\",\"linea\":\"../fuori\",\"treno\":\"1\"}|400"
  "nuovo con un nome assoluto|POST|/modifica?t=$chiave|$origine|{\"azione\":\"nuovo\",\"linea\":\"/tmp/x\",\"treno\":\"1\"}|400"
  "nuovo da un'altra origine|POST|/modifica?t=$chiave|http://attaccante.example|{\"azione\":\"nuovo\",\"linea\":\"A\",\"treno\":\"1\"}|403"
  "decompila di uno scenario non compilato|POST|/modifica?t=$chiave|$origine|{\"azione\":\"decompila\",\"linea\":\"FerziaPS-Calvorano\",\"treno\":\"9999\",\"forza\":true}|400"
  "bozza da una mappa fuori dalla cartella|POST|/modifica?t=$chiave|$origine|{\"azione\":\"bozza\",\"linea\":\"B\",\"treno\":\"1\",\"mappa\":\"../m.osm.pbf\",\"da\":\"x\",\"a\":\"y\"}|400"
  "fermate di un file che non è una mappa|POST|/modifica?t=$chiave|$origine|{\"azione\":\"fermate\",\"mappa\":\"FerziaPS-Calvorano_linea.txt\"}|400"
  "apri senza origine|POST|/modifica?t=$chiave||{\"azione\":\"apri\",\"linea\":\"FerziaPS-Calvorano\",\"treno\":\"9999\"}|403"
)
for c in "${casi[@]}"; do
  IFS='|' read -r nome metodo bersaglio orig corpo atteso <<<"$c"
  s=$(stato "$metodo" "$bersaglio" "$orig" "$corpo")
  [ "$s" = "$atteso" ] || male "$nome: $s invece di $atteso"
done
[ "$(istantanea)" = "$prima" ] || male "una richiesta rifiutata ha cambiato la cartella"
# The same compile from the page writes: the look above would see it.
[ "$(stato POST "/modifica?t=$chiave" "$origine" "$compila")" = 200 ] || male "compile dalla pagina rifiutato"
[ "$(istantanea)" != "$prima" ] || male "compile dalla pagina non ha scritto nulla"

# POST the page's action: the answer's body.
azione() { chiedi POST "/modifica?t=$chiave" "$origine" "$1" | sed '1,/^\r$/d'; }
file_di() { (cd "$dir" && find . -type f | sort); }

# A new scenario from the built-in, then the same names again: not over it.
r=$(azione '{"azione":"nuovo","linea":"Nuova-Linea","treno":"77"}')
echo "$r" | grep -q '"stato":0' && [ -f "$dir/Nuova-Linea_linea.txt" ] && [ -f "$dir/Nuova-Linea_77-.txt" ] ||
  male "nuovo dal modello: $r"
chiedi GET "/dati?t=$chiave" "" "" | grep -q '"codice":0,"errore_io":"","linea":"Nuova-Linea","treno":"77"' ||
  male "l'elenco non ha lo scenario nuovo senza errori"
prima=$(istantanea)
r=$(azione '{"azione":"nuovo","linea":"Nuova-Linea","treno":"77"}')
echo "$r" | grep -q '"stato":2' && [ "$(istantanea)" = "$prima" ] ||
  male "nuovo sopra uno scenario che c'è: $r"

# Decompile of the compiled 24617: not over its sources unless asked.
r=$(azione '{"azione":"decompila","linea":"FerziaPS-Calvorano","treno":"24617"}')
echo "$r" | grep -q '"stato":2' && [ "$(istantanea)" = "$prima" ] || male "decompila sopra i sorgenti: $r"
r=$(azione '{"azione":"decompila","linea":"FerziaPS-Calvorano","treno":"24617","forza":true}')
echo "$r" | grep -q 'andata e ritorno identica' || male "decompila: $r"

# The pack: its folder beside the sources, the six files and nothing else.
elenco_prima=$(file_di)
r=$(azione '{"azione":"pacchetto","linea":"FerziaPS-Calvorano","treno":"24617"}')
[ "$(comm -13 <(echo "$elenco_prima") <(file_di) | grep -c '^./FerziaPS-Calvorano_24617/')" = 6 ] &&
  [ "$(comm -13 <(echo "$elenco_prima") <(file_di) | wc -l)" = 6 ] || male "pacchetto: $r"

# Opened twice, one preview: its own port and key, and it serves the page.
r=$(azione '{"azione":"apri","linea":"FerziaPS-Calvorano","treno":"9999"}')
a1=$(echo "$r" | grep -oE 'http://127\.0\.0\.1:[0-9]+/\?t=[0-9a-f]+' | head -1)
a2=$(azione '{"azione":"apri","linea":"FerziaPS-Calvorano","treno":"9999"}' |
  grep -oE 'http://127\.0\.0\.1:[0-9]+/\?t=[0-9a-f]+' | head -1)
p1=$(echo "$a1" | sed -E 's|http://127\.0\.0\.1:([0-9]+)/.*|\1|')
if [ -z "$a1" ] || [ "$a1" != "$a2" ] || [ "$p1" = "$porta" ] || [ "${a1##*t=}" = "$chiave" ]; then
  male "apri: $r"
else
  [ "$(porta_chiesta=$p1 stato GET "/?t=${a1##*t=}" "" "")" = 200 ] || male "l'anteprima aperta non serve la pagina"
  [ "$(porta_chiesta=$p1 stato GET "/?t=$chiave" "" "")" = 403 ] || male "l'anteprima aperta accetta la chiave dello studio"
fi

ferma_anteprima INT || male "lo studio non si è fermato dopo Ctrl-C"
[ $fallito = 0 ] && echo "studio: tutto bene"
exit $fallito
