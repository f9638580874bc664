// The draft from the map to the two sources: the route, the plan, the
// entries, then the compile in memory whose line the train's runs are worked
// out on for the timetable, and the figures of the report.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "model/regole.h"
#include "platform/file.h"
#include "tool/bozza/chilometri.h"
#include "tool/bozza/occupazione.h"
#include "tool/bozza/orari_gtfs.h"
#include "tool/bozza/pendenze.h"
#include "tool/bozza/pianta.h"
#include "tool/bozza/segnaletica.h"
#include "tool/bozza/sorgenti.h"
#include "tool/bozza/stazioni.h"
#include "tool/bozza/stesura.h"
#include "tool/compilati/compilati.h"
#include "tool/compilazione/compila.h"

namespace bozza {

namespace {

// A feed's stop this near a railway stop of the map is that stop: a
// timetable's platform and the map's station node stand apart a little.
constexpr double kRaggioFermata = 400;

// The map's railway stop nearest a feed's stop, a station or a halt before
// a stop position of the track; nullptr where none is this near.
const fermata_osm* fermata_vicina(const mappa_osm& m, const std::vector<const fermata_osm*>& ff,
                                  coordinate c) {
  const fermata_osm* r = nullptr;
  double migliore = HUGE_VAL;
  for (const fermata_osm* f : ff) {
    double d = 0, est = 0, nord = 0;
    if (!geodetica(c, m.nodi[f->nodo].dove(), d, est, nord) || d > kRaggioFermata) continue;
    const double k = d + (f->genere == genere_fermata::posizione ? kRaggioFermata : 0);
    if (k < migliore) migliore = k, r = f;
  }
  return r;
}

// Whether a name means this stop of the trip: the feed's name or the map's.
bool chiamata(const std::string& nome, const fermata_corsa& c, const fermata_osm* f) {
  const std::string k = nome_confrontabile(nome);
  return k == nome_confrontabile(c.nome) || (f && k == nome_confrontabile(f->nome));
}

// What the draft reads: the map, the tiles, and the route's places, with
// the trip's calls where a feed gives them.
struct letture {
  mappa_osm m;
  std::vector<tessera> dem;
  std::vector<luogo> tappe;
  std::vector<fermata_orario> orario;
  std::string credito_orario;
};

// The trip's stops the map holds as the route's places, in the trip's order,
// with their times; the stops past the map's edge at either end left out
// with a warning.
riuscita tappe_della_corsa(const opzioni_bozza& o, letture& l, avvisi_bozza& avvisi) {
  mappa_osm& m = l.m;
  const esito<orari_feed> f = leggi_feed(o.gtfs);
  if (!f) return f.errore();
  const esito<std::vector<fermata_corsa>> ec = fermate_corsa(*f, o.corsa);
  if (!ec) return ec.errore();
  const std::vector<fermata_corsa>& c = *ec;
  const std::vector<const fermata_osm*> ff = fermate_ferroviarie(m);
  std::vector<const fermata_osm*> sulla_mappa;
  for (const fermata_corsa& x : c) sulla_mappa.push_back(fermata_vicina(m, ff, {x.lat, x.lon}));
  const std::string corsa = "la corsa " + o.corsa, della = "della corsa " + o.corsa;
  auto cerca = [&](const std::string& nome, size_t dal, size_t& i) {
    for (i = dal; i < c.size(); ++i)
      if (chiamata(nome, c[i], sulla_mappa[i])) return true;
    return false;
  };
  size_t da = 0, a = c.size();
  if (!o.da.empty() && !cerca(o.da, 0, da))
    return guasto_di(genere_guasto::ingresso, corsa + " non ferma a «" + o.da + "»");
  if (!o.a.empty()) {
    size_t i = 0;
    if (!cerca(o.a, o.da.empty() ? 0 : da + 1, i))
      return guasto_di(genere_guasto::ingresso,
                       cerca(o.a, 0, i)
                           ? corsa + " ferma a «" + o.a + "» prima che a «" + o.da + "»"
                           : corsa + " non ferma a «" + o.a + "»");
    a = i + 1;
  }
  size_t primo = da, ultimo = a;
  while (primo < a && !sulla_mappa[primo]) ++primo;
  while (ultimo > primo && !sulla_mappa[ultimo - 1]) --ultimo;
  if (primo == ultimo)
    return guasto_di(genere_guasto::ingresso, "nessuna fermata " + della +
                                                  " è sulla mappa (entro " +
                                                  std::to_string(static_cast<int>(kRaggioFermata)) +
                                                  " m da una sua fermata)");
  // One warning for each end: a long trip leaves many stops past the map.
  auto fuori = [&](size_t dal, size_t al, const std::string& dove) {
    if (dal == al) return;
    std::string nomi;
    for (size_t i = dal; i < al; ++i) nomi += (i > dal ? ", «" : "«") + c[i].nome + "»";
    avvisi.push_back(
        {"fermate " + della + " lasciate fuori, non sulla mappa (" + dove + "): " + nomi, "", -1});
  };
  fuori(da, primo, "prima di «" + c[primo].nome + "»");
  fuori(ultimo, a, "dopo «" + c[ultimo - 1].nome + "»");
  for (size_t i = primo; i < ultimo; ++i) {
    if (!sulla_mappa[i])
      return guasto_di(genere_guasto::ingresso, "la fermata «" + c[i].nome + "» " + della +
                                                    " non è sulla mappa, fra «" + c[primo].nome +
                                                    "» e «" + c[ultimo - 1].nome + "»");
    // Two of the feed's stops at one place of the map are one call.
    if (!l.orario.empty() && sulla_mappa[i]->nome == sulla_mappa[i - 1]->nome) {
      l.orario.back().partenza = c[i].partenza;
      continue;
    }
    esito<luogo> x = trova_luogo(m, sulla_mappa[i]->nome);
    if (!x) return x.errore();
    l.tappe.push_back(std::move(*x));
    l.orario.push_back({c[i].nome, c[i].arrivo, c[i].partenza, -1});
  }
  if (l.tappe.size() < 2)
    return guasto_di(genere_guasto::ingresso,
                     "una sola fermata " + della + " è sulla mappa: «" + c[primo].nome + "»");
  l.credito_orario = "Orario dal feed GTFS " +
                     (f->editore.empty() ? std::string() : "di " + f->editore + " ") +
                     "(licenza CC BY 4.0)";
  return fatto{};
}

esito<letture> leggi_ingressi(const opzioni_bozza& o, avvisi_bozza& avvisi) {
  letture l;
  esito<mappa_osm> m = mappa_da_file(o.mappa);
  if (!m) return m.errore();
  l.m = std::move(*m);
  for (const std::string& d : o.dem) {
    esito<tessera> t = tessera_da_file(d);
    if (!t) return t.errore();
    l.dem.push_back(std::move(*t));
  }
  if (!o.gtfs.empty()) {
    if (const riuscita c = tappe_della_corsa(o, l, avvisi); !c) return c.errore();
    return l;
  }
  std::vector<std::string> nomi = {o.da};
  nomi.insert(nomi.end(), o.via.begin(), o.via.end());
  nomi.push_back(o.a);
  for (const std::string& nome : nomi) {
    esito<luogo> x = trova_luogo(l.m, nome);
    if (!x) return x.errore();
    l.tappe.push_back(std::move(*x));
  }
  return l;
}

// The trip's calls at the stations drafted at its places: the feed's name
// and times there (the first station's departure, the last's arrival, the
// others' arrival and dwell); every other station the train passes.
void orari_della_corsa(const std::vector<luogo>& tappe, std::vector<fermata_orario>& orario,
                       std::vector<stazione_bozza>& stazioni, avvisi_bozza& avvisi) {
  for (stazione_bozza& x : stazioni) x.orario = 0, x.sosta = 0;
  size_t k = 0;
  for (size_t i = 0; i < orario.size(); ++i) {
    fermata_orario& f = orario[i];
    const std::string nome = nome_confrontabile(tappe[i].nome);
    size_t j = i + 1 == orario.size() ? stazioni.size() - 1 : k;
    while (j < stazioni.size() && nome_confrontabile(stazioni[j].nome) != nome) ++j;
    if (j == stazioni.size()) {
      avvisi.push_back({"«" + f.nome + "» dell'orario non ha una stazione nella bozza", "", -1});
      continue;
    }
    stazione_bozza& x = stazioni[j];
    const bool prima = j == 0, ultima = j + 1 == stazioni.size();
    const int64_t arrivo = f.arrivo >= 0 ? f.arrivo : f.partenza;
    const int64_t partenza = f.partenza >= 0 ? f.partenza : f.arrivo;
    x.nome = f.nome;
    x.orario = prima ? partenza : arrivo;
    // Midnight is written as no time at all: a second later keeps the stop.
    if (x.orario % regole::kGiorno == 0) {
      ++x.orario;
      avvisi.push_back(
          {"«" + f.nome +
               "» alle 00:00:00 è scritta alle 00:00:01: l'ora zero vuol dire senza orario",
           "", -1});
    }
    x.sosta = prima || ultima ? 0 : static_cast<int>(std::max<int64_t>(partenza - x.orario, 0));
    f.stazione = static_cast<int64_t>(j);
    k = j + 1;
  }
}

// Where a leg is slower than its time: the stretch of its lowest limit,
// with the curves in it.
std::string tratto_lento(const scenario_compilato& c, const pianta_bozza& p, int64_t da,
                         int64_t a) {
  const int64_t passo = formato::kMetriCella;
  int minimo = INT32_MAX;
  int64_t inizio = da, fine = a;
  for (int64_t i = da / passo; i * passo < a && i < static_cast<int64_t>(c.celle.size()); ++i) {
    const int v = regole::velocita_cella(c.celle[static_cast<size_t>(i)]);
    if (v <= 0) continue;
    if (v < minimo)
      minimo = v, inizio = i * passo, fine = (i + 1) * passo;
    else if (v == minimo && fine == i * passo)
      fine = (i + 1) * passo;
  }
  if (minimo == INT32_MAX) return "la linea non ha limiti di velocità fra le due stazioni";
  std::string r =
      "il limite di " + std::to_string(minimo) + " km/h da " + dove(inizio) + " a " + dove(fine);
  std::string curve;
  for (const curva_bozza& x : p.t.curve)
    if (x.inizio < fine && x.inizio + x.lunghezza > inizio)
      curve += (curve.empty() ? "" : ", ") + std::to_string(x.classe) + " a " + dove(x.inizio);
  if (!curve.empty()) r += " (curve di classe " + curve + ")";
  return r;
}

// Each leg of the trip, departure to arrival, against the run the
// rulebook's calculation gives on the drafted line.
std::vector<tratta_orario> tratte_della_corsa(const scenario_compilato& c,
                                              const std::vector<stazione_bozza>& stazioni,
                                              const pianta_bozza& p, avvisi_bozza& avvisi) {
  std::vector<tratta_orario> r;
  std::vector<regole::stazione_linea> st = regole::stazioni_linea(c.tabella_linea);
  const regole::treno_marcia treno =
      regole::treno_della_tabella(c.tabella_linea, regole::kTipiTreno[0]);
  for (size_t k = 0; k < st.size() && k < stazioni.size(); ++k)
    st[k].orario = static_cast<int32_t>(stazioni[k].orario % regole::kGiorno);
  for (const regole::marcia& m : regole::marce(st, c.celle, treno)) {
    tratta_orario t;
    t.da = m.da, t.a = m.a;
    t.prevista = m.ora_a - m.ora_da - (m.da > 0 ? stazioni[m.da].sosta : 0);
    t.marcia = m.tempo;
    if (static_cast<double>(t.prevista) < m.tempo) {
      t.lento = tratto_lento(c, p, st[m.da].posizione, st[m.a].posizione);
      avvisi.push_back(
          {"il treno non tiene l'orario da «" + stazioni[m.da].nome + "» a «" + stazioni[m.a].nome +
               "»: " + regole::durata_testo(t.prevista) + " previsti, la marcia ne vuole " +
               regole::durata_testo(std::llround(std::ceil(m.tempo))) + "; lo rallenta " + t.lento,
           "", st[m.a].posizione});
    }
    r.push_back(std::move(t));
  }
  return r;
}

// The sources compiled in memory and read back, with the compile's
// warnings; a draft that does not compile or decode is this program's fault.
struct compilata {
  std::unique_ptr<scenario_compilato> s;  // it neither copies nor moves
  std::vector<avviso> avvisi;
};

esito<compilata> compila(const opzioni_bozza& o, const std::string& linea, const std::string& treno,
                         bool avvisi) {
  opzioni_compilazione c;
  c.cartella_sorgenti = o.cartella;
  c.linea = o.linea;
  c.treno = o.treno;
  c.testo_linea = &linea;
  c.testo_treno = &treno;
  c.uscita = uscita_compilati::memoria;
  c.avvisi = avvisi;
  esito_compilazione e = compila_scenario(c);
  const int32_t codice = regole::codice_rimasto(e.codice_fatale, e.codice_errore);
  if (codice != 0 || !e.errore_io.empty())
    return guasto_di(genere_guasto::interno,
                     "la bozza non si compila (codice " + std::to_string(codice) + ", posizione " +
                         std::to_string(e.posizione_errore) + " m): un errore di questo programma");
  compilata r{std::make_unique<scenario_compilato>(), std::move(e.avvisi)};
  try {
    compilato_da_memoria(e.compilati, o.linea, o.treno, *r.s);
  } catch (const file::errore_io& x) {
    return guasto_di(genere_guasto::interno, x.what());
  }
  return r;
}

// Station times: the run the drafted train keeps from a stand at the station
// before to a stop at this one (the rulebook's, as check judges it), with the
// margin, rounded up, plus the dwell at the station before.
void orari(const scenario_compilato& c, const scelte_bozza& s,
           std::vector<stazione_bozza>& stazioni) {
  const regole::treno_marcia treno =
      regole::treno_della_tabella(c.tabella_linea, regole::kTipiTreno[0]);
  int64_t t = s.partenza;
  for (size_t k = 0; k < stazioni.size(); ++k) {
    if (k > 0) {
      const double corsa =
          regole::corsa_treno(c.celle, stazioni[k - 1].posizione, stazioni[k].posizione, treno)
              .tempo;
      t += static_cast<int64_t>(std::ceil(corsa * (100 + s.margine) / 100)) + (k > 1 ? s.sosta : 0);
    }
    stazioni[k].orario = t;
  }
}

}  // namespace

esito<bozza_disegnata> disegna_bozza(const opzioni_bozza& o) {
  bozza_disegnata r;
  bozza_linea& b = r.b;
  avvisi_bozza& avvisi = b.avvisi;
  // Read: the map, the tiles, the route's places (a trip's calls).
  esito<letture> l = leggi_ingressi(o, avvisi);
  if (!l) return l.errore();
  mappa_osm& m = l->m;
  b.tappe = std::move(l->tappe);
  b.orario = std::move(l->orario);
  b.credito_orario = std::move(l->credito_orario);
  // The route on the track, and the plan fitted to it.
  esito<percorso> strada = cerca_percorso(m, b.tappe, oltre_arrivo());
  if (!strada) return strada.errore();
  b.strada = std::move(*strada);
  b.pianta = disegna_pianta(m, b.strada);
  b.deviazione = misura_deviazione(m, b.strada, b.tappe, avvisi);
  if (b.pianta.lunghezza < 1 || b.pianta.lunghezza > formato::kLunghezzaMassima)
    return guasto_di(genere_guasto::ingresso, "il percorso è lungo " +
                                                  std::to_string(b.pianta.lunghezza) +
                                                  " m: una linea va da 1 m a 1000 km");
  // The stations first: every later stage places its objects in the cells
  // their stops and markers have left free.
  b.stazioni = disegna_stazioni(m, b.tappe, b.strada, b.pianta, avvisi);
  occupazione celle = occupazione_stazioni(b.stazioni);
  scelte_bozza scelte = o.scelte;
  if (!b.orario.empty()) {
    orari_della_corsa(b.tappe, b.orario, b.stazioni, avvisi);
    scelte.partenza = b.stazioni.front().orario % regole::kGiorno;
  }
  b.velocita = disegna_velocita(m, b.strada, b.pianta, scelte, celle, avvisi);
  b.chilometri = disegna_chilometri(m, b.strada, b.pianta);
  const size_t posti = static_cast<size_t>(formato::kStazioniPiuCartelli) - b.stazioni.size();
  b.cartelli = disegna_passaggi(m, b.strada, b.pianta, b.chilometri, posti, celle, avvisi);
  b.segnali = disegna_segnali(m, b.strada, b.pianta, celle, avvisi);
  b.pendenze = disegna_pendenze(m, l->dem, b.strada, b.pianta, avvisi);
  // The times, worked out on the compiled line: a first writing of the
  // sources for it. The times change the train's stops alone, not the cells
  // and positions the runs are worked out on.
  scrivi_sorgenti(b, scelte, r.linea, r.treno);
  const esito<compilata> prima = compila(o, r.linea, r.treno, false);
  if (!prima) return prima.errore();
  if (b.orario.empty())
    orari(*prima->s, scelte, b.stazioni);
  else
    b.tratte = tratte_della_corsa(*prima->s, b.stazioni, b.pianta, avvisi);
  // The sources, and the report from their one compile and decode.
  for (avviso_bozza& a : scrivi_sorgenti(b, scelte, r.linea, r.treno))
    avvisi.push_back(std::move(a));
  const esito<compilata> finale = compila(o, r.linea, r.treno, true);
  if (!finale) return finale.errore();
  r.f.avvisi_check = finale->avvisi.size();
  for (const avviso& a : finale->avvisi) {
    r.f.avvisi_marcatori += a.genere == genere_avviso::marcatore_sostituito;
    r.f.testi_check.push_back(a.messaggio);
  }
  misura(m, b, *finale->s, r.f);
  return r;
}

}  // namespace bozza
