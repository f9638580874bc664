/*
 * Runs the `sources` and `compile` subcommands. Each reads its arguments with leggi_argomenti and
 * returns that status at once for --help or a usage error. `compile` then fills
 * opzioni_compilazione from its switches and its three positionals and checks ROUTE and TRAIN with
 * nomi_scenario. It compiles and prints the outcome either as one JSON line or as a text report.
 * The exit status comes from the compile outcome.
 */
#include "tool/comandi/comandi.h"

#include <cstdio>

#include "driver/predefiniti.h"
#include "model/formato.h"
#include "model/regole.h"
#include "platform/file.h"
#include "tool/compilazione/compila.h"
#include "tool/compilazione/messaggi.h"
#include "tool/compilazione/modello.h"
#include "tool/comune/argomenti.h"
#include "tool/comune/json.h"

int comando_sources(const argomenti& a) {
  argomenti_letti l;
  // `sources` takes no options and exactly one positional, the target folder.
  if (int s = leggi_argomenti("sources", a, {}, 1, "una cartella", l); s >= 0) return s;
  // Over what is there, as it always has: the built-in is asked for by name.
  try {
    // Passing true as `forza` replaces existing files; the report of "scritto" lines goes to
    // standard output. Any I/O error, including a path that stands in the way, goes to standard
    // error with status 2.
    std::fputs(
        scrivi_modello(l.posizionali[0], kNomeLineaPredefinito, kNumeroTrenoPredefinito, true)
            .c_str(),
        stdout);
  } catch (const file::errore_io& e) {
    std::fprintf(stderr, "scenario: %s\n", e.what());
    return kUscitaFallita;
  }
  return kUscitaOk;
}

namespace {

void stampa_json(const esito_compilazione& e) {
  // The error code is what regole::codice_rimasto makes of the fatal and ordinary codes. File
  // names pass through json_testo, the "errore" key appears only after an I/O failure, and
  // json_errore adds the remaining fields before the closing brace.
  std::string out = "{\"codice_errore\":" +
                    std::to_string(regole::codice_rimasto(e.codice_fatale, e.codice_errore)) +
                    ",\"posizione_errore\":" + std::to_string(e.posizione_errore) + ",\"files\":[";
  for (size_t i = 0; i < e.files.size(); ++i) out += (i ? "," : "") + json_testo(e.files[i]);
  out += "]";
  if (!e.errore_io.empty()) out += ",\"errore\":" + json_testo(e.errore_io);
  out += json_errore(e) + "}\n";
  std::fputs(out.c_str(), stdout);
}

// The files written, with their folder; a pending code says first that
// they hold only what was read before it.
void stampa_testo(const esito_compilazione& e, const std::string& cartella) {
  // An I/O failure replaces the whole report: neither the error text nor the list of written files
  // is printed.
  if (!e.errore_io.empty()) {
    std::fprintf(stderr, "scenario: %s\n", e.errore_io.c_str());
    return;
  }
  std::fputs(testo_errore(e).c_str(), stderr);
  std::fputs(rapporto_compile(e, cartella).c_str(), stdout);
}

}  // namespace

int comando_compile(const argomenti& a) {
  argomenti_letti l;
  if (int s = leggi_argomenti("compile", a,
                              {{"--out", "una cartella"}, {"--no-plan"}, {"--utf8"}, {"--json"}}, 3,
                              "SRCDIR ROUTE TRAIN", l);
      s >= 0)
    return s;
  opzioni_compilazione o;
  const bool json = l.ha("--json");
  o.cartella_uscita = l.valore("--out");
  o.planimetria = !l.ha("--no-plan");
  o.utf8 = l.ha("--utf8");
  o.cartella_sorgenti = l.posizionali[0];
  o.linea = l.posizionali[1];
  o.treno = l.posizionali[2];
  if (int s = nomi_scenario("compile", o.linea, o.treno); s >= 0) return s;
  esito_compilazione e = compila_scenario(o);
  // The folder named in the report is --out when given, else the source folder.
  if (json)
    stampa_json(e);
  else
    stampa_testo(e, o.cartella_uscita.empty() ? o.cartella_sorgenti : o.cartella_uscita);
  return e.stato();
}
