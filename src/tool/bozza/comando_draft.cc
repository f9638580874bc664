// `scenario draft`: the arguments, the two sources written both or neither,
// the report.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "model/formato.h"
#include "model/regole.h"
#include "platform/file.h"
#include "tool/bozza/bozza.h"
#include "tool/bozza/orari_gtfs.h"
#include "tool/bozza/resoconto.h"
#include "tool/bozza/stesura.h"
#include "tool/bozza/testi.h"
#include "tool/comune/json.h"

namespace {

// A whole number from min to max, or false.
bool intero(const std::string& s, int min, int max, int& v) {
  // Refusing more than nine characters keeps x below 10^9, so the long cannot overflow. A sign or
  // a blank fails the digit test, so "-5" and " 5" are refused; leading zeros pass ("007" is 7).
  if (s.empty() || s.size() > 9) return false;
  long x = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    x = x * 10 + (c - '0');
  }
  // The range is checked on the parsed value: "0300" for --margin gives 300, above 200, and fails.
  if (x < min || x > max) return false;
  v = static_cast<int>(x);
  return true;
}

// "8:05" or "08:05:30", after midnight and before the next.
bool ora(const std::string& s, int64_t& t) {
  int h = 0, m = 0, sec = 0;
  // b, the second colon, is only searched for when a first colon exists; otherwise it stays npos
  // as well.
  const size_t a = s.find(':'), b = a == std::string::npos ? a : s.find(':', a + 1);
  // Hours have no fixed width: "8" and "08" both give 8, and "24" fails the 0..23 range.
  if (a == std::string::npos || !intero(s.substr(0, a), 0, 23, h)) return false;
  const std::string mm = s.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  // Minutes must be exactly two digits: "8:5" fails, "8:05" passes.
  if (mm.size() != 2 || !intero(mm, 0, 59, m)) return false;
  // Seconds are optional, but when a second colon is present exactly two digits must follow it:
  // "8:05:3" fails, and a third colon puts ':' in the seconds text, which intero refuses.
  if (b != std::string::npos && (s.size() - b - 1 != 2 || !intero(s.substr(b + 1), 0, 59, sec)))
    return false;
  t = regole::secondi_del_giorno(h, m, sec);
  // Only a positive count of seconds is accepted.
  return t > 0;
}

// With --json the failure still goes to stdout as an object with an empty "files" list, so a JSON
// reader always gets JSON. Otherwise the prefixed message goes to stderr and stdout stays empty.
esito_comando fallito(bool json, const guasto& g) {
  const std::string e = g.messaggio();
  esito_comando r;
  r.stato = stato_uscita(g);
  if (json)
    r.uscita = "{\"files\":[],\"errore\":" + json_testo(e) + "}\n";
  else
    r.errori = "scenario draft: " + e + "\n";
  return r;
}

// stderr is written before stdout. Either text may be empty, and the command's exit status is the
// value returned.
int stampa(const esito_comando& r) {
  std::fputs(r.errori.c_str(), stderr);
  std::fputs(r.uscita.c_str(), stdout);
  return r.stato;
}

int errore(bool json, const guasto& g) {
  return stampa(fallito(json, g));
}

// Returns -1 when the caller should go on; any other value is the exit status to return at once.
// The checks run in order: argument shape, then the route and train names, then the option
// combinations, then the numeric ranges.
int leggi_opzioni(const argomenti& a, bozza::opzioni_bozza& o, bool& json, bool& forza) {
  argomenti_letti l;
  // Four positionals are required (MAP DIR ROUTE TRAIN); --via and --dem are the options read back
  // below as lists of repeated values.
  if (int s = leggi_argomenti("draft", a,
                              {{"--from", "un nome"},
                               {"--to", "un nome"},
                               {"--gtfs", "un feed"},
                               {"--trip", "un id"},
                               {"--via", "un nome", nullptr, true},
                               {"--dem", "una tessera", nullptr, true},
                               {"--default-speed", "km/h"},
                               {"--dwell", "secondi"},
                               {"--margin", "una percentuale"},
                               {"--departure", "un'ora"},
                               {"--force"},
                               {"--json"}},
                              4, "MAP DIR ROUTE TRAIN", l);
      s >= 0)
    return s;
  json = l.ha("--json");
  forza = l.ha("--force");
  o.mappa = l.posizionali[0], o.cartella = l.posizionali[1];
  o.linea = l.posizionali[2], o.treno = l.posizionali[3];
  if (int s = nomi_scenario("draft", o.linea, o.treno); s >= 0) return s;
  o.gtfs = l.valore("--gtfs"), o.corsa = l.valore("--trip");
  o.da = l.valore("--from"), o.a = l.valore("--to");
  o.via = l.ripetute["--via"], o.dem = l.ripetute["--dem"];
  // An empty text means the combination is allowed; otherwise the text is the usage error shown.
  if (const std::string x = bozza::opzioni_impossibili(o); !x.empty())
    return errore_uso("draft", x);
  bozza::scelte_bozza& s = o.scelte;
  // Checked only when given; otherwise the scelte keep their defaults.
  if (l.ha("--default-speed") && !intero(l.valore("--default-speed"), regole::kPassoVelocita,
                                         regole::kVelocitaLimiteMassima, s.velocita_predefinita))
    return errore_uso("draft", "--default-speed vuole km/h da " +
                                   std::to_string(regole::kPassoVelocita) + " a " +
                                   std::to_string(regole::kVelocitaLimiteMassima));
  if (l.ha("--dwell") && !intero(l.valore("--dwell"), 0, 3600, s.sosta))
    return errore_uso("draft", "--dwell vuole secondi da 0 a 3600");
  if (l.ha("--margin") && !intero(l.valore("--margin"), 0, 200, s.margine))
    return errore_uso("draft", "--margin vuole una percentuale da 0 a 200");
  if (l.ha("--departure") && !ora(l.valore("--departure"), s.partenza))
    return errore_uso("draft", "--departure vuole un'ora come 8:05 o 08:05:30, dopo mezzanotte");
  // -1: all options read and valid.
  return -1;
}

// `draft MAP --gtfs FEED --trips --from NAME --to NAME`: the feed's trips
// from one stop to the other, for the author to pick one; MAP is not read.
int elenca_corse(const argomenti& a) {
  argomenti_letti l;
  if (int s = leggi_argomenti(
          "draft", a,
          {{"--gtfs", "un feed"}, {"--trips"}, {"--from", "un nome"}, {"--to", "un nome"}}, 1,
          "MAP", l);
      s >= 0)
    return s;
  // All three are required: the listing needs the feed and both stop names.
  if (!l.ha("--gtfs") || !l.ha("--from") || !l.ha("--to"))
    return errore_uso("draft", "--trips vuole --gtfs, --from e --to");
  const esito<std::string> e =
      bozza::elenco_corse(l.valore("--gtfs"), l.valore("--from"), l.valore("--to"));
  if (!e) {
    std::fprintf(stderr, "scenario draft: %s\n", e.errore().messaggio().c_str());
    return stato_uscita(e.errore());
  }
  std::fputs(e->c_str(), stdout);
  return kUscitaOk;
}

// Any kind other than the two named prints as "posizione di fermata".
const char* genere_testo(bozza::genere_fermata g) {
  switch (g) {
    case bozza::genere_fermata::stazione:
      return "stazione";
    case bozza::genere_fermata::fermata:
      return "fermata";
    default:
      return "posizione di fermata";
  }
}

// One row a stop: name, kind, where, the lines through it, and how far from
// the place --near names.
std::string riga_fermata(const bozza::mappa_osm& m, const bozza::fermata_elencata& x) {
  // x.f->nodo indexes m.nodi. Coordinates are fixed-point integers printed with seven decimals.
  const bozza::nodo_osm& n = m.nodi[x.f->nodo];
  std::string r = "  «" + x.f->nome + "»  " + genere_testo(x.f->genere) + "  " +
                  bozza::testo_decimale(n.lat7, 7) + ", " + bozza::testo_decimale(n.lon7, 7) +
                  "  (nodo " + std::to_string(n.id) + ")";
  // A distance is printed only when it is zero or more, rounded to whole metres: 1234.6 gives "a
  // 1235 m".
  if (x.distanza >= 0) r += "  a " + std::to_string(std::llround(x.distanza)) + " m";
  if (!x.linee.empty()) {
    r += "  linee:";
    // The first line name follows a blank and each later one a comma, e.g. "linee: S1, S2".
    for (size_t i = 0; i < x.linee.size(); ++i) r += (i ? ", " : " ") + x.linee[i];
  }
  return r + "\n";
}

// `draft MAP --stops [--near NAME]`: the map's railway stops, nothing written.
int elenco_fermate(const argomenti& a) {
  argomenti_letti l;
  if (int s = leggi_argomenti("draft", a, {{"--stops"}, {"--near", "un nome"}}, 1, "MAP", l);
      s >= 0)
    return s;
  esito<bozza::mappa_osm> em = bozza::mappa_da_file(l.posizionali[0]);
  // Failures in this listing are always plain text, since it takes no --json.
  if (!em) return errore(false, em.errore());
  bozza::mappa_osm& m = *em;
  const esito<std::vector<bozza::fermata_elencata>> ev =
      bozza::elenca_fermate(m, l.valore("--near"));
  if (!ev) return errore(false, ev.errore());
  const std::vector<bozza::fermata_elencata>& v = *ev;
  std::string r = l.ha("--near")
                      ? "Le fermate ferroviarie più vicine a «" + l.valore("--near") +
                            "»: " + std::to_string(v.size()) + "\n"
                      : "Fermate ferroviarie della mappa: " + std::to_string(v.size()) + "\n";
  // The header's count matches the number of rows printed below it.
  for (const bozza::fermata_elencata& x : v) r += riga_fermata(m, x);
  std::fputs(r.c_str(), stdout);
  return kUscitaOk;
}

// Whether the arguments ask for the list of stops (before a "--").
bool chiede_fermate(const argomenti& a) {
  // The scan stops at "--", so a literal "--stops" after it (e.g. a positional value) does not ask
  // for the listing.
  for (const std::string& x : a) {
    if (x == "--") return false;
    if (x == "--stops") return true;
  }
  return false;
}

}  // namespace

int comando_draft(const argomenti& a) {
  // --trips is looked for across all arguments before --stops, so it wins when both are given.
  if (std::find(a.begin(), a.end(), "--trips") != a.end()) return elenca_corse(a);
  bozza::opzioni_bozza o;
  bool json = false, forza = false;
  // The stop listing is handled before leggi_opzioni, which would demand all four positionals.
  if (chiede_fermate(a)) return elenco_fermate(a);
  if (int s = leggi_opzioni(a, o, json, forza); s >= 0) return s;
  // The exit status is the one scrivi_bozza puts in its result.
  return stampa(bozza::scrivi_bozza(o, forza, json));
}

esito_comando bozza::scrivi_bozza(const opzioni_bozza& o, bool forza, bool json) {
  const std::string n_linea = file::percorso(o.cartella, formato::nome_sorgente_linea(o.linea));
  const std::string n_treno =
      file::percorso(o.cartella, formato::nome_sorgente_treno(o.linea, o.treno));
  // Asked before the draft, which may take a while: the map itself among
  // what would be replaced.
  for (const std::string& n : {n_linea, n_treno})
    if (std::string x = ostacolo_sorgente(n, forza); !x.empty())
      return fallito(json, guasto_di(genere_guasto::io, x));
  // The drafting runs only after both target files have passed the ostacolo_sorgente check.
  const esito<bozza_disegnata> d = disegna_bozza(o);
  if (!d) return fallito(json, d.errore());
  const bozza_disegnata& e = *d;
  // Write failures reach this point as file::errore_io and are turned into an io failure, reported
  // like every other one.
  try {
    // A folder that cannot be created is thrown as the same exception, so a single catch covers
    // both steps.
    if (!file::crea_cartelle(o.cartella))
      throw file::errore_io("impossibile creare la cartella " + o.cartella);
    file::sostituisci_coppia(file::disco_reale(), n_linea, e.linea, n_treno, e.treno);
  } catch (const file::errore_io& x) {
    return fallito(json, guasto_di(genere_guasto::io, x.what()));
  }
  // The report always lists the line source first, then the train source.
  const std::vector<std::string> files = {n_linea, n_treno};
  esito_comando r;
  // errori stays empty and stato keeps its default.
  r.uscita = json ? resoconto_json(e, files) : resoconto_testo(e, files);
  return r;
}

// The rules are tried in order and the first that fails gives the message; e.g. --gtfs without
// --trip fails the first rule.
std::string bozza::opzioni_impossibili(const opzioni_bozza& o) {
  // The feed and the trip come both or neither.
  if (o.gtfs.empty() != o.corsa.empty())
    return "--gtfs e --trip vanno insieme: il feed e la sua corsa";
  if (!o.gtfs.empty() && !o.via.empty())
    return "con --trip le fermate sono quelle della corsa: niente --via";
  // --from and --to are required only without a feed; with a trip, the stops come from the trip.
  if (o.gtfs.empty() && (o.da.empty() || o.a.empty()))
    return "draft vuole --from e --to: le fermate di partenza e di arrivo";
  if (o.via.size() > kViaMassime)
    return "--via al più " + std::to_string(kViaMassime) + " volte: la tabella tiene " +
           std::to_string(formato::kStazioniPiuCartelli) + " stazioni, partenza e arrivo comprese";
  return {};
}

// Names are sorted and duplicates removed, so two stops sharing a name appear once.
esito<std::vector<std::string>> bozza::nomi_fermate(const std::string& mappa) {
  esito<mappa_osm> m = mappa_da_file(mappa);
  if (!m) return m.errore();
  std::vector<std::string> r;
  for (const fermata_osm* f : fermate_ferroviarie(*m)) r.push_back(f->nome);
  std::sort(r.begin(), r.end());
  r.erase(std::unique(r.begin(), r.end()), r.end());
  return r;
}

// Suffixes are compared case-insensitively against lowercase patterns, so "ROMA.OSM.PBF" is a map.
// The name must be longer than the suffix, so ".pbf" alone is altro.
bozza::genere_file bozza::genere_di_file(const std::string& nome) {
  auto finisce = [&](std::string_view c) {
    if (nome.size() <= c.size()) return false;
    for (size_t i = 0; i < c.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(nome[nome.size() - c.size() + i])) != c[i])
        return false;
    return true;
  };
  if (finisce(".pbf")) return genere_file::mappa;
  // The XML suffixes count as maps only when XML reading is available; otherwise "x.osm" falls
  // through to altro.
  if (mappa_xml_disponibile())
    for (const char* c : {".osm", ".osm.gz", ".osm.bz2"})
      if (finisce(c)) return genere_file::mappa;
  // ".hgt.zip" is tested before the plain ".zip" check, so an elevation tile is not taken for a
  // timetable.
  if (finisce(".hgt") || finisce(".hgt.zip")) return genere_file::tessera;
  if (finisce(".zip")) return genere_file::orario;
  return genere_file::altro;
}
