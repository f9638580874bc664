// scenario studio: the scenarios of a folder served on 127.0.0.1 by the
// preview's server, each with its check's verdict, and the page's actions
// run by the same functions as the subcommands. It writes only what those
// functions write for a pair of names the model accepts, inside the folder.
#include "tool/server/studio/studio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "model/formato.h"
#include "model/regole.h"
#include "platform/cartella.h"
#include "platform/file.h"
#include "platform/interruzione.h"
#include "platform/osservazione.h"
#include "platform/processo.h"
#include "tool/bozza/bozza.h"
#include "tool/compilazione/compila.h"
#include "tool/compilazione/messaggi.h"
#include "tool/compilazione/modello.h"
#include "tool/decompilazione/decompila.h"
#include "tool/pacchetto/pacchetto.h"
#include "tool/server/anteprima/anteprima.h"
#include "tool/server/anteprima/server_http.h"
#include "tool/server/studio/pagina_studio.h"

namespace {

using json = nlohmann::json;

struct coppia {
  std::string linea, treno;
  bool operator<(const coppia& o) const {
    return linea != o.linea ? linea < o.linea : treno < o.treno;
  }
  bool operator==(const coppia& o) const = default;
};

std::vector<std::string> nomi_ordinati(const std::string& cartella) {
  std::vector<std::string> nomi = file::elenco(cartella);
  std::sort(nomi.begin(), nomi.end());
  return nomi;
}

// Every train source whose line source is beside it, by name.
std::vector<coppia> coppie(const std::string& cartella) {
  std::vector<coppia> c;
  for (const std::string& n : nomi_ordinati(cartella)) {
    const auto s = regole::nomi_da_file(n);
    if (s && !s->sorgente_linea &&
        file::esiste(file::percorso(cartella, formato::nome_sorgente_linea(s->linea))))
      c.push_back({s->linea, s->treno});
  }
  return c;
}

// Every compiled scenario, a table with its track beside it (the plan is
// read when there is one), as decompile reads them.
std::vector<coppia> compilati(const std::string& cartella) {
  std::vector<coppia> c;
  for (const std::string& n : nomi_ordinati(cartella)) {
    const auto s = regole::nomi_da_tabella(n);
    if (s && file::esiste(file::percorso(cartella, formato::nome_percorso(s->linea, s->treno))))
      c.push_back({s->linea, s->treno});
  }
  return c;
}

esito_compilazione compila(const std::string& cartella, const coppia& c, uscita_compilati u) {
  opzioni_compilazione o;
  o.cartella_sorgenti = cartella;
  o.linea = c.linea;
  o.treno = c.treno;
  o.uscita = u;
  o.avvisi = u == uscita_compilati::nessuna;
  return compila_scenario(o);
}

int codice(const esito_compilazione& e) {
  return regole::codice_rimasto(e.codice_fatale, e.codice_errore);
}

std::string testo_json(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The previews the page opened, one a pair, each serving on a thread.
struct anteprima_aperta {
  std::unique_ptr<servizio_anteprima> servizio;
  std::thread filo;
  bool fermata = true;  // its esegui() came back in time
};

struct studio {
  std::string cartella;
  std::map<coppia, std::unique_ptr<anteprima_aperta>> aperte;

  ~studio() { chiudi_tutte(); }

  // False when one did not stop in time (the program should end at once).
  bool chiudi_tutte() {
    for (auto& [c, a] : aperte) a->servizio->ferma();
    bool tutte = true;
    for (auto& [c, a] : aperte) {
      if (a->filo.joinable()) a->filo.join();
      tutte = tutte && a->fermata;
    }
    if (!tutte) return false;  // their services are left to the end of the program
    aperte.clear();
    return true;
  }
};

// A name from the page stays within bounds; a draft takes a few tiles.
constexpr size_t kNomeMassimo = 300;
constexpr size_t kTessereMassime = 16;

// The folder's files of one kind to the draft, by name.
json file_di(const std::string& cartella, bozza::genere_file g) {
  json r = json::array();
  for (const std::string& n : nomi_ordinati(cartella))
    if (bozza::genere_di_file(n) == g) r.push_back(n);
  return r;
}

// Only a file the folder lists, of that kind: never a path.
bool nella_cartella(const std::string& cartella, const std::string& nome, bozza::genere_file g) {
  const std::vector<std::string> nomi = file::elenco(cartella);
  return bozza::genere_di_file(nome) == g &&
         std::find(nomi.begin(), nomi.end(), nome) != nomi.end();
}

// The listing the page reads: each pair with its check's verdict, the
// compiled scenarios and the previews open.
std::string elenco(const studio& st) {
  json s = json::array();
  for (const coppia& c : coppie(st.cartella)) {
    const esito_compilazione e = compila(st.cartella, c, uscita_compilati::nessuna);
    auto a = st.aperte.find(c);
    s.push_back({{"linea", c.linea},
                 {"treno", c.treno},
                 {"codice", codice(e)},
                 {"avvisi", e.avvisi.size()},
                 {"errore_io", e.errore_io},
                 {"anteprima", a == st.aperte.end() ? "" : a->second->servizio->indirizzo()}});
  }
  json k = json::array();
  for (const coppia& c : compilati(st.cartella))
    k.push_back({{"linea", c.linea}, {"treno", c.treno}});
  return testo_json({{"cartella", st.cartella},
                     {"scenari", s},
                     {"compilati", k},
                     {"mappe", file_di(st.cartella, bozza::genere_file::mappa)},
                     {"tessere", file_di(st.cartella, bozza::genere_file::tessera)},
                     {"orari", file_di(st.cartella, bozza::genere_file::orario)}});
}

// A draft from a map of the folder: the form's names, each checked against
// what the folder holds; the subcommand's own report.
int bozza_dalla_pagina(const std::string& cartella, const json& q, const coppia& c,
                       std::string& rapporto, std::string& perche) {
  auto testo = [&](const char* k, std::string& v) {
    if (!q.contains(k)) return true;
    if (!q[k].is_string() || q[k].get_ref<const std::string&>().size() > kNomeMassimo) return false;
    v = q[k];
    return true;
  };
  auto lista = [&](const char* k, size_t massimo, std::vector<std::string>& v) {
    if (!q.contains(k)) return true;
    if (!q[k].is_array() || q[k].size() > massimo) return false;
    for (const json& x : q[k]) {
      if (!x.is_string() || x.get_ref<const std::string&>().size() > kNomeMassimo) return false;
      v.push_back(x);
    }
    return true;
  };
  bozza::opzioni_bozza o;
  std::string mappa, orario;
  std::vector<std::string> tessere;
  if (!testo("mappa", mappa) || !testo("da", o.da) || !testo("a", o.a) ||
      !testo("orario", orario) || !testo("corsa", o.corsa) ||
      !lista("via", bozza::kViaMassime, o.via) || !lista("tessere", kTessereMassime, tessere))
    return perche = "richiesta di bozza non valida", -1;
  if (!orario.empty()) {
    if (!nella_cartella(cartella, orario, bozza::genere_file::orario))
      return perche = "«" + orario + "» non è un orario della cartella", -1;
    o.gtfs = file::percorso(cartella, orario);
  }
  if (!nella_cartella(cartella, mappa, bozza::genere_file::mappa))
    return perche = "«" + mappa + "» non è una mappa della cartella", -1;
  for (const std::string& t : tessere) {
    if (!nella_cartella(cartella, t, bozza::genere_file::tessera))
      return perche = "«" + t + "» non è una tessera della cartella", -1;
    o.dem.push_back(file::percorso(cartella, t));
  }
  if (const std::string x = bozza::opzioni_impossibili(o); !x.empty()) return perche = x, -1;
  o.mappa = file::percorso(cartella, mappa);
  o.cartella = cartella, o.linea = c.linea, o.treno = c.treno;
  const esito_comando x = bozza::scrivi_bozza(o, false, false);
  rapporto = x.errori + x.uscita;
  return x.stato;
}

// A new pair's names as the model reads them back from its train source's
// name: no other file name of the folder can be reached through them.
bool nomi_nuovi(const coppia& c) {
  const auto n = regole::nomi_da_file(formato::nome_sorgente_treno(c.linea, c.treno));
  return n && !n->sorgente_linea && n->linea == c.linea && n->treno == c.treno;
}

std::string apri(studio& st, const coppia& c, int& stato) {
  if (auto a = st.aperte.find(c); a != st.aperte.end())
    return annuncio_anteprima(c.linea, c.treno, a->second->servizio->indirizzo());
  if (st.aperte.size() >= kAnteprimeMassime) {
    stato = kUscitaFallita;
    return "già " + std::to_string(kAnteprimeMassime) +
           " anteprime aperte: si riavvii lo studio per aprirne altre\n";
  }
  impostazioni_anteprima imp = anteprima_modificabile(st.cartella, c.linea, c.treno, false);
  imp.registro = [c](const std::string& riga) {
    std::printf("%s %s: %s\n", c.linea.c_str(), c.treno.c_str(), riga.c_str());
    std::fflush(stdout);
  };
  const std::string pacchetto = imp.cartella_pacchetto;
  auto a = std::make_unique<anteprima_aperta>();
  a->servizio = std::make_unique<servizio_anteprima>(std::move(imp));
  if (const riuscita r = a->servizio->apri(); !r) {
    stato = stato_uscita(r.errore());
    return "scenario preview: " + r.errore().messaggio() + "\n";
  }
  anteprima_aperta* p = a.get();
  a->filo = std::thread([p] { p->fermata = p->servizio->esegui(); });
  const std::string r = annuncio_anteprima(c.linea, c.treno, a->servizio->indirizzo()) +
                        "Il pacchetto della pagina va in " + pacchetto + "\n";
  st.aperte.emplace(c, std::move(a));
  return r;
}

// The stops of a map of the folder, for the draft's form.
int fermate(const std::string& cartella, const json& q, std::string& risposta) {
  const std::string m = q.contains("mappa") && q["mappa"].is_string() ? q["mappa"] : "";
  if (!nella_cartella(cartella, m, bozza::genere_file::mappa)) {
    risposta = testo_json({{"messaggio", "«" + m + "» non è una mappa della cartella"}});
    return 400;
  }
  const esito<std::vector<std::string>> f = bozza::nomi_fermate(file::percorso(cartella, m));
  risposta = testo_json(f ? json{{"fermate", *f}} : json{{"messaggio", f.errore().messaggio()}});
  return f ? 200 : stato_http(f.errore());
}

// The trips of a feed of the folder from one stop to the other, as
// `draft --trips` lists them, for the author to pick one.
int corse(const std::string& cartella, const json& q, std::string& risposta) {
  auto campo = [&](const char* k) {
    return q.contains(k) && q[k].is_string() &&
                   q[k].get_ref<const std::string&>().size() <= kNomeMassimo
               ? q[k].get<std::string>()
               : std::string();
  };
  const std::string f = campo("orario"), da = campo("da"), a = campo("a");
  if (!nella_cartella(cartella, f, bozza::genere_file::orario) || da.empty() || a.empty()) {
    risposta = testo_json({{"messaggio", "le corse vogliono un orario della cartella, da e a"}});
    return 400;
  }
  const esito<std::string> e = bozza::elenco_corse(file::percorso(cartella, f), da, a);
  risposta = testo_json({{"rapporto", e ? *e : e.errore().messaggio() + "\n"},
                         {"stato", e ? kUscitaOk : stato_uscita(e.errore())}});
  return 200;
}

// A new scenario, from the built-in or drafted from a map: its exit status
// and report, or -1 and why it is refused.
int nuovo(const std::string& cartella, const json& q, const std::string& a, const coppia& c,
          std::string& rapporto, std::string& perche) {
  if (!nomi_nuovi(c))
    return perche = "«" + c.linea + "» e «" + c.treno +
                    "» non sono nomi di scenario: nomi semplici (senza '/' né '\\'), il treno "
                    "senza '_'",
           -1;
  if (a == "bozza") return bozza_dalla_pagina(cartella, q, c, rapporto, perche);
  try {
    rapporto = scrivi_modello(cartella, c.linea, c.treno, false);
    return kUscitaOk;
  } catch (const file::errore_io& x) {
    rapporto = std::string("scenario: ") + x.what() + "\n";
    return kUscitaFallita;
  }
}

// An action of the page: its report, or why it was refused.
int azione(studio& st, const std::string& corpo, std::string& risposta) {
  const std::string& cartella = st.cartella;
  const json q = json::parse(corpo, nullptr, false);
  auto rifiuta = [&](const std::string& perche) {
    risposta = testo_json({{"messaggio", perche}});
    return 400;
  };
  if (!q.is_object() || !q.contains("azione") || !q["azione"].is_string())
    return rifiuta("richiesta non valida");
  const std::string a = q["azione"];
  if (a == "elenco") {
    risposta = elenco(st);
    return 200;
  }
  if (a == "fermate") return fermate(cartella, q, risposta);
  if (a == "corse") return corse(cartella, q, risposta);
  if (!q.contains("linea") || !q["linea"].is_string() || !q.contains("treno") ||
      !q["treno"].is_string())
    return rifiuta("manca lo scenario");
  const coppia c{q["linea"], q["treno"]};
  const bool forza = q.contains("forza") && q["forza"].is_boolean() && q["forza"].get<bool>();
  // Only names the model accepts, and for an existing scenario only a pair
  // the folder holds: every file an action writes is named from them, in
  // the folder or in the pack's folder named after them.
  auto presente = [&](const std::vector<coppia>& v) {
    return std::find(v.begin(), v.end(), c) != v.end();
  };
  std::string rapporto;
  int stato = kUscitaOk;
  if (a == "nuovo" || a == "bozza") {
    std::string perche;
    stato = nuovo(cartella, q, a, c, rapporto, perche);
    if (stato < 0) return rifiuta(perche);
  } else if (a == "decompila") {
    if (!presente(compilati(cartella)))
      return rifiuta("nessuno scenario compilato " + c.linea + " " + c.treno + " nella cartella");
    opzioni_decompilazione o;
    o.cartella = cartella, o.linea = c.linea, o.treno = c.treno, o.forza = forza;
    try {
      const esito_decompilazione e = decompila_cartella(o);
      rapporto = rapporto_decompile(e);
      stato = e.identico ? kUscitaOk : kUscitaCodice;
    } catch (const file::errore_io& x) {
      rapporto = std::string("scenario: ") + x.what() + "\n";
      stato = kUscitaFallita;
    }
  } else if (!presente(coppie(cartella))) {
    return rifiuta("nessuno scenario " + c.linea + " " + c.treno + " nella cartella");
  } else if (a == "check" || a == "compile") {
    const esito_compilazione e =
        compila(cartella, c, a == "check" ? uscita_compilati::nessuna : uscita_compilati::cartella);
    rapporto = a == "check" ? rapporto_check(e) : testo_errore(e) + rapporto_compile(e, cartella);
    if (!e.errore_io.empty()) rapporto = e.errore_io + "\n" + rapporto;
    stato = e.stato();
  } else if (a == "pacchetto") {
    const esito_comando x =
        pacchetto::scrivi({cartella, c.linea, c.treno, false},
                          cartella_pacchetto(cartella, c.linea, c.treno), false, forza);
    rapporto = x.errori + x.uscita;
    stato = x.stato;
  } else if (a == "apri") {
    rapporto = apri(st, c, stato);
  } else {
    return rifiuta("azione sconosciuta: " + a);
  }
  // The subcommand's report and exit status.
  json r = {{"rapporto", rapporto}, {"stato", stato}};
  if (a == "apri" && st.aperte.count(c)) r["indirizzo"] = st.aperte[c]->servizio->indirizzo();
  risposta = testo_json(r);
  return 200;
}

void stampa_indirizzo(const std::string& indirizzo) {
  std::printf("Studio: %s\nCtrl-C lo ferma.\n", indirizzo.c_str());
  std::fflush(stdout);
}

void apri_dal_desktop(const std::string& indirizzo) {
  std::printf("Studio: %s\nChiudere questa finestra ferma lo studio.\n", indirizzo.c_str());
  if (!processo::apri_nel_browser(indirizzo))
    std::printf("Il browser non si è aperto: apri l'indirizzo qui sopra.\n");
  std::fflush(stdout);
}

}  // namespace

int esegui_studio(const std::string& cartella, uint16_t porta,
                  void (*indirizzo)(const std::string&)) {
  server_anteprima server;
  server_anteprima::impostazioni imp;
  imp.porta = porta;
  if (!nuova_chiave(imp.chiave)) {
    std::fprintf(stderr, "scenario studio: il sistema non dà byte casuali per la chiave\n");
    return kUscitaFallita;
  }
  imp.pagina = pagina_studio();
  studio st;
  st.cartella = cartella;
  // One action at a time: two compiles of a pair would write the same files.
  std::mutex uno;
  imp.modifica = [&](std::string corpo, server_anteprima::risposta fatto) {
    std::string r, e;
    int stato = 0;
    {
      std::lock_guard<std::mutex> l(uno);
      stato = azione(st, corpo, r);
      e = elenco(st);
    }
    fatto(stato, std::move(r));
    server.pubblica(std::move(e));
  };
  if (const riuscita r = server.apri(imp); !r) {
    std::fprintf(stderr, "scenario studio: %s\n", r.errore().messaggio().c_str());
    return stato_uscita(r.errore());
  }
  server.pubblica(elenco(st));
  indirizzo("http://127.0.0.1:" + std::to_string(server.porta()) + "/?t=" + imp.chiave);
  interruzione::trattieni();
  server.esegui(std::chrono::milliseconds(200), [&] {
    if (interruzione::chiesta()) server.ferma();
  });
  const bool fermo = st.chiudi_tutte();
  std::printf("Studio fermato.\n");
  std::fflush(stdout);
  if (!fermo) std::_Exit(kUscitaOk);
  return kUscitaOk;
}

int comando_studio(const argomenti& a) {
  // DIR may be left out: the current folder.
  argomenti_letti l;
  if (int s = leggi_argomenti("studio", a, {{"--port", "un numero di porta"}}, 0, "[DIR]", l, 1);
      s >= 0)
    return s;
  uint16_t porta = 0;
  if (l.ha("--port") && !leggi_porta(l.valore("--port"), porta))
    return errore_uso("studio", "--port vuole un numero da 0 a 65535");
  const std::string cartella = file::assoluto(l.posizionali.empty() ? "." : l.posizionali[0]);
  return esegui_studio(cartella, porta, stampa_indirizzo);
}

int studio_dal_desktop() {
  return esegui_studio(cartella_programma(), 0, apri_dal_desktop);
}
