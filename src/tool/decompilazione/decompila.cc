// scenario decompile: the two sources back from the compiled files, written
// in the layout of the built-in ones and checked by compiling them again.
#include "tool/decompilazione/decompila.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "driver/form1.h"
#include "model/formato.h"
#include "model/numeri.h"
#include "model/regole.h"
#include "platform/file.h"
#include "platform/testo.h"
#include "tool/compilati/compilati.h"
#include "tool/compilazione/compila.h"
#include "tool/comune/argomenti.h"
#include "tool/comune/json.h"
#include "tool/decompilazione/decompila_interno.h"

namespace {

using std::to_string;

// Caps how many differing records confronta_compilati names when the check compile's bytes do not
// match the files read.
constexpr size_t kDifferenzeMostrate = 10;

}  // namespace

namespace {

// One entry a line, the columns of each section aligned, CR LF.
sorgente_decompilata componi(const std::vector<sezione_sorgente>& sezioni) {
  sorgente_decompilata out;
  int riga = 0;
  auto scrivi = [&](const std::string& s) {
    out.dati += s;
    out.dati += "\r\n";
    ++riga;
  };
  for (const sezione_sorgente& s : sezioni) {
    scrivi(s.testa);
    // allinea gives one padded text per row, indexed in step with s.righe, so testi[i] is the
    // written form of s.righe[i].
    const std::vector<std::string> testi = allinea(s.righe);
    for (size_t i = 0; i < s.righe.size(); ++i) {
      const riga_sorgente& r = s.righe[i];
      // campi keeps the key and values joined by commas without the padding: key "k" with values
      // "10" and "3" gives "k,10,3".
      std::string campi = r.chiave;
      for (const std::string& v : r.valori) campi += "," + v;
      scrivi(testi[i]);
      out.voci.push_back({r.genere, r.posizione, testi[i], campi, riga});
    }
  }
  return out;
}

}  // namespace

namespace {

// Header entries hold only what the readers put there, and the stamps.
void controlla_tabella(analisi& a) {
  const tabella& t = a.s.tabella_linea;
  // Each header entry is copied, and the fields the readers or the writer's stamps may set are
  // zeroed on the copy; anything still set afterwards cannot come from a source.
  for (int e = formato::kVoceProgressivaTre; e <= formato::kVoceRipetizione; ++e) {
    // A copy, so the clearing below never touches the scenario read.
    voce_linea v = t[static_cast<size_t>(e)];
    v.inizio = v.fine = v.posizione = 0;
    if (e == formato::kVoceLinea) v.parametro_1 = 0, v.orario = 0;
    if (e == formato::kVoceRipetizione)
      v.parametro_1 = v.parametro_4 = v.parametro_5 = v.parametro_6 = 0;
    // From kVoceLinea on, the name also counts as something a reader writes.
    if (e >= formato::kVoceLinea) v.nome.clear();
    if (!voce_libera(v)) a.nota("voce " + n(e) + ": campi che nessun lettore scrive");
  }
  // The expected stamp codes come from a Form1 built over the table, with the line entry's orario
  // zeroed before the codes are computed.
  Form1 f;
  f.tabella_linea = t;
  f.tabella_linea[formato::kVoceLinea].orario = 0;
  const voce_linea& linea = t[formato::kVoceLinea];
  if (linea.parametro_1 != formato::kTimbroTabella || linea.orario != f.codice_gara_st())
    a.nota("voce 85: timbro o codice st che la scrittura non dà (" + n(formato::kTimbroTabella) +
           " e " + n(f.codice_gara_st()) + ")");
  // The cell stamp is checked only when the cell list has more than one cell.
  if (a.s.celle.size() > 1 &&
      (a.s.celle[formato::kCellaTimbri].valore_1 != formato::kTimbroPercorso ||
       a.s.celle[formato::kCellaTimbri].valore_2 != f.codice_gara_og()))
    a.nota("cella 1: timbro o codice og che la scrittura non dà (" + n(formato::kTimbroPercorso) +
           " e " + n(f.codice_gara_og()) + ")");
}

// A line read that stopped read no train: nothing of it may be there.
void controlla_treno_vuoto(analisi& a) {
  const tabella& t = a.s.tabella_linea;
  const voce_linea& treno = t[formato::kVoceTreno];
  const voce_linea& orologio = t[formato::kVoceRipetizione];
  // The train is counted as present if its start, its position or any of the repetition entry's
  // parameters is non-zero.
  bool pieno = treno.inizio || treno.posizione || orologio.parametro_1 || orologio.parametro_4 ||
               orologio.parametro_5 || orologio.parametro_6;
  // Every station entry up to kPrimoCartello minus the sign count must be free. The upper bound
  // drops by one for each sign read.
  for (int e = formato::kPrimaStazione; e <= formato::kPrimoCartello - a.cartelli; ++e)
    pieno = pieno || !voce_libera(t[static_cast<size_t>(e)]);
  const bool testata = a.linea == lettura_linea::ferma_testata;
  for (const cella_percorso& x : a.celle) {
    pieno = pieno || x.velocita_limite || x.aderenza || x.marcatore;
    // If the read stopped in the header, even the cell type, gradient and mountain must be zero.
    // If it stopped in the body, only speed, adhesion and marker are checked.
    if (testata) pieno = pieno || x.tipo || x.pendenza || x.montagna;
  }
  if (pieno)
    a.nota(testata ? "la lettura della linea si ferma nell'intestazione, ma le celle o il treno "
                     "hanno valori"
                   : "la lettura della linea si ferma nel corpo, ma il treno è stato letto");
}

// Every object in the cells comes from an entry.
void controlla_celle(analisi& a) {
  size_t restano = 0, prima = 0;
  for (size_t i = 0; i < a.celle.size(); ++i)
    if (a.celle[i].tipo != tipo_cella::libera && !a.spiegata[i] && restano++ == 0) prima = i;
  if (restano == 0) return;
  // With three unexplained cells, the first at index 7, the note reads "cella 7: … (e altre 2
  // celle)".
  a.nota("cella " + n(static_cast<int64_t>(prima)) + ": oggetto di tipo " + n(a.celle[prima].tipo) +
         " che nessuna voce dà" +
         (restano > 1 ? " (e altre " + n(static_cast<int64_t>(restano - 1)) + " celle)" : ""));
}

}  // namespace

decompilazione decompila(const scenario_compilato& s) {
  decompilazione d;
  analisi a(s, d);
  // The analyses share a, which is built over s and d. The table check runs first, and the station
  // and train analyses run only when the line was read to its end.
  controlla_tabella(a);
  analizza_lettura_linea(a);
  analizza_cartelli(a);
  if (a.linea == lettura_linea::intera) {
    analizza_stazioni(a);
    analizza_oggetti_treno(a);
  } else {
    controlla_treno_vuoto(a);
  }
  std::vector<sezione_sorgente> linea, treno;
  scrivi_linea(a, linea);
  scrivi_treno(a, treno);
  // The cell check runs after both sources are composed into sections.
  controlla_celle(a);
  d.linea = componi(linea);
  d.treno = componi(treno);
  return d;
}

// --- the subcommand ---

namespace {

// What the check compile's code says, as an author reads it.
std::string controllo(const esito_decompilazione& e) {
  // A fatal code means the check compile produced no files, so no position is reported.
  if (e.controllo_fatale)
    return "la compilazione di controllo finisce con l'errore " + to_string(e.codice_controllo) +
           " e non scrive nulla";
  return "la compilazione di controllo lascia il codice " + to_string(e.codice_controllo) +
         " (posizione " + to_string(e.posizione_controllo) + " m)";
}

void stampa_json(const esito_decompilazione& e) {
  std::string s = "{\"files\":[";
  for (size_t i = 0; i < e.files.size(); ++i) s += (i ? "," : "") + json_testo(e.files[i]);
  s += "],\"identico\":" + std::string(e.identico ? "true" : "false") + ",\"differenze\":[";
  for (size_t i = 0; i < e.differenze.size(); ++i) {
    const differenza& d = e.differenze[i];
    s += (i ? "," : "") + std::string("{\"file\":") + json_testo(d.file) +
         ",\"dove\":" + json_testo(d.dove) + ",\"atteso\":" + json_testo(d.atteso) +
         ",\"ottenuto\":" + json_testo(d.ottenuto) + "}";
  }
  s += "],\"inesprimibili\":[";
  for (size_t i = 0; i < e.inesprimibili.size(); ++i)
    s += (i ? "," : "") + json_testo(e.inesprimibili[i]);
  s += "],\"non_ricostruiti\":[";
  for (size_t i = 0; i < e.non_ricostruite.size(); ++i)
    s += (i ? "," : "") + json_testo(e.non_ricostruite[i]);
  s += "],\"tracce\":[";
  for (size_t i = 0; i < e.tracce.size(); ++i) s += (i ? "," : "") + json_testo(e.tracce[i]);
  s += "]";
  // The "controllo" key appears only when the check left a code.
  if (e.codice_controllo != 0) s += ",\"controllo\":" + json_testo(controllo(e));
  s += "}\n";
  std::fputs(s.c_str(), stdout);
}

void stampa_testo(const esito_decompilazione& e) {
  std::fputs(rapporto_decompile(e).c_str(), stdout);
}

}  // namespace

namespace {

// The check compile of the sources written, in memory: each compiled file
// compared with the one read, byte for byte. Where they differ it runs once
// more, keeping what it writes, to name the first records that differ.
void controlla(const opzioni_decompilazione& o, const std::string& uscita, const std::string& linea,
               const std::string& treno, scenario_compilato& s, esito_decompilazione& e) {
  opzioni_compilazione c;
  c.cartella_sorgenti = uscita;
  c.linea = o.linea;
  c.treno = o.treno;
  c.planimetria = s.con_planimetria;
  // The compile reads the texts passed here, in the encoding they were written in, instead of
  // reading them back from uscita.
  c.testo_linea = &linea;
  c.testo_treno = &treno;
  c.utf8 = o.utf8;
  // In confronto mode the compile compares each file it produces against the bytes in c.attesi,
  // keyed by file name. The plan is expected only when one was read.
  c.uscita = uscita_compilati::confronto;
  c.attesi[nome_tabella(o.linea, o.treno)] = s.byte_tabella;
  c.attesi[nome_percorso(o.linea, o.treno)] = s.byte_percorso;
  if (s.con_planimetria) c.attesi[nome_planimetria(o.linea)] = s.byte_planimetria;
  esito_compilazione r = compila_scenario(c);
  // An I/O or encoding failure is thrown, not reported as a result, so the caller prints it as an
  // error.
  if (!r.errore_io.empty() || r.codifica)
    throw file::errore_io("compilazione di controllo non riuscita: " +
                          (r.codifica ? r.codifica->messaggio : r.errore_io));
  // After a fatal code there is nothing to compare, so identico stays false.
  if (r.codice_fatale != 0) {
    e.codice_controllo = r.codice_fatale;
    e.controllo_fatale = true;
    return;
  }
  e.identico = true;
  // The result is identical only if every expected file was both written and byte-equal.
  for (const auto& [nome, atteso] : c.attesi) {
    (void)atteso;
    const confronto_compilato& x = r.confronti[nome];
    e.identico = e.identico && x.scritto && x.uguale;
  }
  // A plan where none was read.
  if (!s.con_planimetria && r.confronti[nome_planimetria(o.linea)].scritto) e.identico = false;
  if (e.identico) return;
  // The code is kept before r is overwritten. A second compile then keeps its output in memory so
  // the records that differ can be named.
  e.codice_controllo = r.codice_errore;
  e.posizione_controllo = r.posizione_errore;
  c.uscita = uscita_compilati::memoria;
  r = compila_scenario(c);
  scenario_compilato ritorno;
  compilato_da_memoria(r.compilati, o.linea, o.treno, ritorno);
  e.differenze = confronta_compilati(s, ritorno, kDifferenzeMostrate);
}

}  // namespace

esito_decompilazione decompila_cartella(const opzioni_decompilazione& o, file::disco& disco) {
  esito_decompilazione e;
  // With no --out given, the sources go next to the compiled files.
  const std::string uscita = o.uscita.empty() ? o.cartella : o.uscita;
  scenario_compilato s;
  leggi_compilato(o.cartella, o.linea, o.treno, s);
  const decompilazione d = decompila(s);
  s.libera_planimetria();  // the check compares bytes: one plan-sized buffer is enough
  e.inesprimibili = d.inesprimibili;
  e.non_ricostruite = d.non_ricostruite;
  e.tracce = d.tracce;
  const std::string n_linea = file::percorso(uscita, nome_sorgente_linea(o.linea));
  const std::string n_treno = file::percorso(uscita, nome_sorgente_treno(o.linea, o.treno));
  // Both destinations are checked before any directory is created, so a source already in the way
  // (without --force) stops the run before anything is written.
  for (const auto& n : {n_linea, n_treno})
    if (std::string x = ostacolo_sorgente(n, o.forza); !x.empty()) throw file::errore_io(x);
  if (!file::crea_cartelle(uscita)) throw file::errore_io("impossibile creare " + uscita);
  // The check compile reads what is written, in the encoding written.
  std::string u_linea, u_treno;
  if (o.utf8) {
    u_linea = testo::da_1252_esatto(d.linea.dati);
    u_treno = testo::da_1252_esatto(d.treno.dati);
  }
  // The same text is both written to disk and handed to the check compile, so the check sees
  // exactly the bytes on disk.
  const std::string& t_linea = o.utf8 ? u_linea : d.linea.dati;
  const std::string& t_treno = o.utf8 ? u_treno : d.treno.dati;
  // Both sources are written through disco in one call.
  file::sostituisci_coppia(disco, n_linea, t_linea, n_treno, t_treno);
  e.files = {n_linea, n_treno};
  controlla(o, uscita, t_linea, t_treno, s, e);
  return e;
}

std::string rapporto_decompile(const esito_decompilazione& e) {
  std::string r;
  for (const auto& f : e.files) r += "scritto " + f + "\n";
  for (const auto& t : e.tracce) r += t + "\n";
  // An identical round trip returns here, so its notes on inexpressible or unrebuilt items are not
  // printed in the text report.
  if (e.identico)
    return r + "andata e ritorno identica: i sorgenti scritti si compilano negli stessi byte\n";
  r += "andata e ritorno diversa: i sorgenti scritti non danno gli stessi byte\n";
  if (e.codice_controllo != 0) r += "  " + controllo(e) + "\n";
  for (const differenza& d : e.differenze)
    r += "  " + d.file + ", " + d.dove + ": " + d.atteso + " nei file letti, " + d.ottenuto +
         " dai sorgenti scritti\n";
  // A damaged file can hold thousands of them; --json lists them all.
  constexpr size_t kNoteMostrate = 20;
  // At most kNoteMostrate notes are listed: with 25, the first 20 are shown and the closing line
  // says "25 in tutto". Every unrebuilt item is always listed.
  for (size_t i = 0; i < e.inesprimibili.size() && i < kNoteMostrate; ++i)
    r += "  non esprimibile: " + e.inesprimibili[i] + "\n";
  for (const auto& x : e.non_ricostruite) r += "  non ricostruito: " + x + "\n";
  if (e.inesprimibili.size() > kNoteMostrate)
    r += "  e altro ancora che nessun sorgente esprime (" + std::to_string(e.inesprimibili.size()) +
         " in tutto; --json le elenca)\n";
  return r;
}

int comando_decompile(const argomenti& a) {
  argomenti_letti l;
  // A non-negative result is an exit status to return at once. Three positional arguments are
  // required.
  if (int s = leggi_argomenti("decompile", a,
                              {{"--out", "una cartella"}, {"--force"}, {"--utf8"}, {"--json"}}, 3,
                              "DIR ROUTE TRAIN", l);
      s >= 0)
    return s;
  opzioni_decompilazione o;
  const bool json = l.ha("--json");
  o.uscita = l.valore("--out");
  o.forza = l.ha("--force");
  o.utf8 = l.ha("--utf8");
  o.cartella = l.posizionali[0];
  o.linea = l.posizionali[1];
  o.treno = l.posizionali[2];
  // nomi_scenario follows the same convention for the route and train names.
  if (int s = nomi_scenario("decompile", o.linea, o.treno); s >= 0) return s;
  esito_decompilazione e;
  try {
    // The default real disk is used.
    e = decompila_cartella(o);
  } catch (const file::errore_io& x) {
    // With --json, even an error is printed as a JSON object on stdout, with empty files and
    // identico false.
    if (json)
      std::printf("{\"files\":[],\"identico\":false,\"errore\":%s}\n",
                  json_testo(x.what()).c_str());
    else
      std::fprintf(stderr, "scenario: %s\n", x.what());
    return kUscitaFallita;
  }
  if (json)
    stampa_json(e);
  else
    stampa_testo(e);
  // A round trip that completes but is not identical exits with kUscitaCodice. Only a
  // byte-identical one exits with kUscitaOk.
  return e.identico ? kUscitaOk : kUscitaCodice;
}
