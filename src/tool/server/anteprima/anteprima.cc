// scenario preview: the page of the line served on 127.0.0.1, compiled again
// in memory whenever a source changes and pushed to the page; with --edit the
// page's edits are written to the sources.
#include "tool/server/anteprima/anteprima.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file.h"
#include "platform/interruzione.h"
#include "platform/osservazione.h"
#include "tool/bozza/bozza.h"
#include "tool/comune/argomenti.h"
#include "tool/server/anteprima/servizio.h"

// The line printed once the service is open, for example "Anteprima di L, treno T: " followed by
// the address and a newline.
std::string annuncio_anteprima(const std::string& linea, const std::string& treno,
                               const std::string& indirizzo) {
  return "Anteprima di " + linea + ", treno " + treno + ": " + indirizzo + "\n";
}

// Joins the folder with "LINEA_TRENO": cartella "/src", linea "L", treno "T" gives "/src/L_T".
std::string cartella_pacchetto(const std::string& cartella, const std::string& linea,
                               const std::string& treno) {
  return file::percorso(cartella, linea + "_" + treno);
}

// Fills only what edit mode needs. Port, map and log keep their defaults for the caller to set. An
// empty pacchetto picks the default folder beside the sources.
impostazioni_anteprima anteprima_modificabile(const std::string& cartella, const std::string& linea,
                                              const std::string& treno, bool utf8,
                                              const std::string& pacchetto) {
  impostazioni_anteprima imp;
  imp.cartella = cartella, imp.linea = linea, imp.treno = treno;
  imp.utf8 = utf8;
  imp.scrittore = scrittore_disco(utf8);
  imp.cartella_pacchetto =
      pacchetto.empty() ? cartella_pacchetto(cartella, linea, treno) : pacchetto;
  return imp;
}

// Arguments are read and checked, then settings are built, the service is opened, and it runs
// until an interrupt stops it.
int comando_preview(const argomenti& a) {
  argomenti_letti l;
  if (int s = leggi_argomenti("preview", a,
                              {{"--port", "un numero di porta"},
                               {"--utf8"},
                               {"--map", "una mappa"},
                               {"--edit"},
                               {"--pacchetto", "una cartella"}},
                              3, "SRCDIR ROUTE TRAIN", l);
      s >= 0)
    return s;
  const std::string linea = l.posizionali[1], treno = l.posizionali[2];
  if (int n = nomi_scenario("preview", linea, treno); n >= 0) return n;
  const bool modifica = l.ha("--edit");
  // --pacchetto applies only in edit mode; given alone it is a usage error.
  if (l.ha("--pacchetto") && !modifica) return errore_uso("preview", "--pacchetto vale con --edit");
  // Absolute, so that the page's links open the files from anywhere.
  const std::string cartella = file::assoluto(l.posizionali[0]);
  impostazioni_anteprima imp;
  if (modifica) {
    imp = anteprima_modificabile(
        cartella, linea, treno, l.ha("--utf8"),
        l.ha("--pacchetto") ? file::assoluto(l.valore("--pacchetto")) : std::string());
    // Checked after the default folder is chosen, so a --pacchetto naming the source folder itself
    // is refused.
    if (file::stessa_voce(imp.cartella_pacchetto, imp.cartella))
      return errore_uso("preview", "il pacchetto non va scritto nella cartella dei sorgenti");
  } else {
    imp.cartella = cartella, imp.linea = linea, imp.treno = treno;
    imp.utf8 = l.ha("--utf8");
  }
  if (l.ha("--port") && !leggi_porta(l.valore("--port"), imp.porta))
    return errore_uso("preview", "--port vuole un numero da 0 a 65535");
  // imp.binari points at this local, and the service declared below is destroyed before it, so the
  // pointer stays valid for the service's whole life.
  bozza::binari_mappa binari;
  if (l.ha("--map")) {
    esito<bozza::binari_mappa> b = bozza::leggi_binari(l.valore("--map"));
    if (!b) {
      std::fprintf(stderr, "scenario preview: %s\n", b.errore().messaggio().c_str());
      return kUscitaFallita;
    }
    binari = std::move(*b);
    imp.binari = &binari;
  }
  // Each log line is flushed at once, so a program reading the output through a pipe sees it
  // without delay.
  imp.registro = [](const std::string& riga) {
    std::printf("%s\n", riga.c_str());
    std::fflush(stdout);
  };
  // Copied out because imp is moved into the service on the next line and cannot be read
  // afterwards.
  const std::string cartella_pacchetto = imp.cartella_pacchetto;
  servizio_anteprima s(std::move(imp));
  if (const riuscita r = s.apri(); !r) {
    std::fprintf(stderr, "scenario preview: %s\n", r.errore().messaggio().c_str());
    return stato_uscita(r.errore());
  }
  std::fputs(annuncio_anteprima(linea, treno, s.indirizzo()).c_str(), stdout);
  std::printf(modifica ? "Si aggiorna a ogni salvataggio dei sorgenti, e la pagina li modifica "
                         "(--edit); Ctrl-C la ferma.\n"
                       : "Si aggiorna a ogni salvataggio dei sorgenti; Ctrl-C la ferma.\n");
  if (modifica) std::printf("Il pacchetto della pagina va in %s\n", cartella_pacchetto.c_str());
  std::fflush(stdout);
  interruzione::trattieni();
  // The loop's callback polls for a requested interrupt, and on one it asks the service to stop.
  const bool fermo = s.esegui([&] {
    if (interruzione::chiesta()) s.ferma();
  });
  std::printf("Anteprima fermata.\n");
  std::fflush(stdout);
  // When esegui returns false, std::_Exit ends the process without running destructors (the
  // service's included) or exit handlers; stdout has already been flushed above.
  if (!fermo) std::_Exit(kUscitaOk);
  return kUscitaOk;
}
