// `scenario pack SRCDIR ROUTE TRAIN (--out DIR | --zip FILE.zip) [--utf8] [--force]`.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tool/compilazione/messaggi.h"
#include "tool/pacchetto/pacchetto.h"

namespace {

// The folder a file's name lies in: what comes before its last separator.
std::string cartella_di(const std::string& nome) {
  // Both '/' and the platform separator are searched, so a name written with either kind splits at
  // its last one: "out/a.zip" gives "out".
  const size_t i = nome.find_last_of(std::string("/") + file::separatore);
  // A bare name such as "a.zip" lies in the current folder, ".".
  if (i == std::string::npos) return ".";
  // A name right under the root, such as "/a.zip", keeps the root "/" rather than an empty folder
  // name.
  return i == 0 ? nome.substr(0, 1) : nome.substr(0, i);
}

// One line per file for standard output. Inside a zip the entry is shown after the archive's name
// ("p.zip: X"); in a folder it is shown as the joined path. Each line says whether the file was
// copied from the sources or made from the compiled scenario.
std::string testo_scritti(const std::string& dove,
                          const std::vector<pacchetto::file_pacchetto>& files, bool in_zip) {
  std::string r;
  for (const pacchetto::file_pacchetto& f : files)
    r += "scritto " + (in_zip ? dove + ": " + f.nome : file::percorso(dove, f.nome)) + " (" +
         (f.dai_sorgenti ? "preso dai sorgenti" : "dallo scenario compilato") + ")\n";
  return r;
}

}  // namespace

esito_comando pacchetto::scrivi(const richiesta& r, const std::string& dove, bool in_zip,
                                bool forza) {
  esito_comando x;
  // Every failure goes through here, so its message always ends with the line saying no file was
  // written, and x carries the chosen status with empty output.
  auto fallita = [&](int stato, const std::string& perche) {
    x.stato = stato;
    x.errori = perche + "scenario: pack: nessun file scritto\n";
    return x;
  };
  esito_compilazione e;
  auto p = componi(r, e);
  if (!p) {
    const guasto& g = p.errore();
    // The compile's own status wins when it is not OK; otherwise the status comes from the
    // failure. A failure carrying a code, or any failure when e.codifica is set, prints its own
    // text as it stands; the others get the "scenario: " prefix and a line ending.
    return fallita(e.stato() != kUscitaOk ? e.stato() : stato_uscita(g),
                   g.genere == genere_guasto::codice || e.codifica
                       ? g.testo
                       : "scenario: " + g.messaggio() + "\n");
  }
  // What is already there is an author's, an earlier pack's or not: replaced
  // only when asked, and nothing written while one of them stands in the way.
  std::vector<std::string> bersagli;
  // A zip is one target, the archive itself. A folder has one target per file, so one blocking
  // file anywhere stops the whole folder.
  if (in_zip)
    bersagli.push_back(dove);
  else
    for (const file_pacchetto& f : *p) bersagli.push_back(file::percorso(dove, f.nome));
  for (const std::string& b : bersagli)
    if (std::string perche = ostacolo_sorgente(b, forza); !perche.empty())
      return fallita(kUscitaFallita, "scenario: pack: " + perche + "\n");
  // Reached only after every target has passed ostacolo_sorgente.
  riuscita w = in_zip ? scrivi_zip(dove, *p) : scrivi_cartella(dove, *p);
  if (!w) return fallita(stato_uscita(w.errore()), "scenario: " + w.errore().messaggio() + "\n");
  // Standard output is filled only on success; x.stato keeps its default there.
  x.uscita = testo_scritti(dove, *p, in_zip);
  return x;
}

// The arguments are checked before anything is composed: three positionals, valid scenario names,
// exactly one of --out and --zip, and a target outside the source folder.
int comando_pack(const argomenti& a) {
  argomenti_letti l;
  if (int s = leggi_argomenti(
          "pack", a, {{"--out", "una cartella"}, {"--zip", "un file"}, {"--utf8"}, {"--force"}}, 3,
          "SRCDIR ROUTE TRAIN", l);
      s >= 0)
    return s;
  pacchetto::richiesta r{l.posizionali[0], l.posizionali[1], l.posizionali[2], l.ha("--utf8")};
  if (int s = nomi_scenario("pack", r.linea, r.treno); s >= 0) return s;
  // Equal booleans mean both were given or neither was.
  if (l.ha("--out") == l.ha("--zip"))
    return errore_uso("pack", "serve --out DIR oppure --zip FILE.zip (uno solo dei due)");
  const bool in_zip = l.ha("--zip");
  const std::string dove = in_zip ? l.valore("--zip") : l.valore("--out");
  // For a zip, the folder holding the archive is compared; for --out, the folder itself. Either
  // way the pack may not land among the sources.
  if (file::stessa_voce(in_zip ? cartella_di(dove) : dove, r.cartella_sorgenti))
    return errore_uso("pack", "il pacchetto non va scritto nella cartella dei sorgenti " +
                                  r.cartella_sorgenti + ": si scelga un'altra cartella");
  const esito_comando x = pacchetto::scrivi(r, dove, in_zip, l.ha("--force"));
  std::fputs(x.errori.c_str(), stderr);
  std::fputs(x.uscita.c_str(), stdout);
  return x.stato;
}
