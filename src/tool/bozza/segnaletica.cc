/*
 * Places speed boards, signals and level-crossing signs along the drawn plan, each at the plan
 * position that posizione_nodo gives for a route node. An item is kept only when posa or
 * posa_segnale on the shared occupazione returns true, so the order the stages run in decides who
 * gets a contested place. Items at or past the plan's end are dropped, and missing data is
 * reported in avvisi.
 */
#include "tool/bozza/segnaletica.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "model/formato.h"
#include "model/regole.h"
#include "tool/bozza/chilometri.h"
#include "tool/bozza/pianta.h"

namespace bozza {

namespace {

std::string via_testo(const mappa_osm& m, uint32_t w) {
  return "via " + std::to_string(m.vie[w].id);
}
std::string nodo_testo(const mappa_osm& m, uint32_t n) {
  return "nodo " + std::to_string(m.nodi[n].id);
}

// The limit on route step k in the direction of travel, in km/h, as the
// cells can keep it; 0 when the way has none.
int limite(const mappa_osm& m, const percorso& strada, size_t k) {
  const via_osm& v = m.vie[strada.vie[k]];
  int x = strada.avanti[k] ? v.velocita_avanti : v.velocita_indietro;
  // A limit for this direction wins; otherwise the way's general one.
  if (x == 0) x = v.velocita;
  if (x == 0) return 0;
  return static_cast<int>(regole::velocita_per_difetto(x));
}

}  // namespace

velocita_bozza disegna_velocita(const mappa_osm& m, const percorso& strada, const pianta_bozza& pn,
                                const scelte_bozza& s, occupazione& o, avvisi_bozza& avvisi) {
  velocita_bozza r;
  std::vector<punto_profilo>& l = r.limiti;
  // Searched linearly, so a way met on several steps warns only the first time.
  std::vector<uint32_t> senza;  // ways without a limit, warned once
  for (size_t k = 0; k < strada.vie.size(); ++k) {
    int v = limite(m, strada, k);
    const uint32_t w = strada.vie[k];
    const int64_t p = posizione_nodo(pn, k);
    if (v == 0) {
      v = s.velocita_predefinita;
      if (std::find(senza.begin(), senza.end(), w) == senza.end()) {
        senza.push_back(w);
        avvisi.push_back({"la via non dice la velocità massima: " + std::to_string(v) + " km/h",
                          via_testo(m, w), p});
      }
    }
    if (l.empty()) {
      l.push_back({0, v});
      continue;
    }
    if (p >= pn.lunghezza) break;
    // A limit that holds for no metre gives way to the next one.
    if (l.back().posizione == p) l.back().valore = v;
    const size_t n = l.size();
    if (n > 1 && l[n - 1].valore == l[n - 2].valore) l.pop_back();
    if (l.back().valore != v) l.push_back({p, v});
  }
  // From index 1: the limit at 0 holds from the start and needs no board.
  for (size_t i = 1; i < l.size(); ++i) {
    int64_t p = l[i].posizione;
    const std::string cosa = "il cartello di " + std::to_string(l[i].valore) + " km/h";
    if (posa(o, avvisi, p, cosa, "")) r.cartelli.push_back({p, l[i].valore});
  }
  return r;
}

std::vector<segnale_bozza> disegna_segnali(const mappa_osm& m, const percorso& strada,
                                           const pianta_bozza& pn, occupazione& o,
                                           avvisi_bozza& avvisi) {
  std::vector<segnale_bozza> r;
  std::map<uint32_t, std::vector<const segnale_osm*>> per_nodo;
  for (const segnale_osm& s : m.segnali) per_nodo[s.nodo].push_back(&s);
  for (size_t k = 0; k < strada.nodi.size(); ++k) {
    auto i = per_nodo.find(strada.nodi[k]);
    if (i == per_nodo.end()) continue;
    // The direction of the way the train arrives on (at the start, leaves on).
    const size_t passo = k > 0 ? k - 1 : 0;
    const int8_t senso = strada.avanti[passo] ? 1 : -1;
    for (const segnale_osm* s : i->second) {
      // A signal with senso 2 is kept in either direction of travel.
      if (s->senso != 2 && s->senso != senso) continue;
      int64_t p = posizione_nodo(pn, k);
      if (p >= pn.lunghezza) continue;
      const std::string chi = s->principale ? "il segnale" : "il segnale di avviso";
      if (posa_segnale(o, avvisi, p, chi, nodo_testo(m, s->nodo)))
        r.push_back({p, s->principale, s->nodo});
    }
  }
  return r;
}

std::vector<cartello_bozza> disegna_passaggi(const mappa_osm& m, const percorso& strada,
                                             const pianta_bozza& pn, const chilometri_bozza& km,
                                             size_t posti, occupazione& o, avvisi_bozza& avvisi) {
  std::vector<cartello_bozza> r;
  std::map<uint32_t, size_t> sulla_strada;
  // Filled from the end, so a node met twice keeps its first index.
  for (size_t k = strada.nodi.size(); k-- > 0;) sulla_strada[strada.nodi[k]] = k;
  std::vector<std::pair<int64_t, uint32_t>> pl;
  for (uint32_t n : m.passaggi_a_livello)
    if (auto i = sulla_strada.find(n); i != sulla_strada.end())
      pl.push_back({posizione_nodo(pn, i->second), n});
  // Sorted by position, then node, so signs are placed in travel order.
  std::stable_sort(pl.begin(), pl.end());
  for (auto [p, n] : pl) {
    if (p >= pn.lunghezza) continue;
    if (r.size() == posti) {
      avvisi.push_back(
          {"passaggio a livello senza cartello: la tabella tiene 78 stazioni e "
           "cartelli indicatori",
           nodo_testo(m, n), p});
      continue;
    }
    // The absolute kilometre, so lines whose posts count backwards still print a positive value.
    const std::string t = regole::testo_progressiva(std::llabs(progressiva_bozza(km, p)));
    if (posa(o, avvisi, p, "il cartello del passaggio a livello", nodo_testo(m, n)))
      r.push_back({p, std::string("(P.L.Km)(") + t + ")", n});
  }
  return r;
}

}  // namespace bozza
