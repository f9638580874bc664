/*
 * Places the draft's objects on track cells, one object per cell, with markers kept apart:
 * `occupazione_stazioni` builds the starting state from the stations, then `posa` and
 * `posa_segnale` each try a few cells near the wanted position and claim the first that fits. Both
 * write into the same `occupazione` and the same warning list, so objects placed earlier keep
 * their cells and later ones move or are dropped.
 */
#include "tool/bozza/occupazione.h"

#include <array>
#include <optional>

#include "model/formato.h"
#include "model/numeri.h"
#include "model/regole.h"

namespace bozza {

namespace {

regole::zona_stazione zona_di(const stazione_bozza& s) {
  return regole::zona_della_stazione(s.tipo, s.posizione, s.lunghezza, false);
}

}  // namespace

occupazione occupazione_stazioni(const std::vector<stazione_bozza>& stazioni) {
  occupazione o;
  // For each station, the stop cell comes from its zone's end and is labelled with the station's
  // name; negative marker cells are skipped.
  for (const stazione_bozza& x : stazioni) {
    const int64_t fine = zona_di(x).fine;
    if (const std::optional<int64_t> c = regole::cella_fermata(fine))
      o.celle[*c] = "la stazione «" + x.nome + "»";
    for (int64_t c : regole::celle_marcatori_stazione(fine))
      if (c >= 0) o.marcatori.insert(c);
  }
  return o;
}

bool posa(occupazione& o, avvisi_bozza& avvisi, int64_t& p, const std::string& cosa,
          const std::string& oggetto) {
  const int64_t passo = formato::kMetriCella;
  // The occupant of p's own cell is read before the search, so a warning about a move names what
  // pushed the object off.
  const auto proprio = o.celle.find(arrotonda(p + passo, passo));
  const std::string occupante = proprio != o.celle.end() ? proprio->second : std::string();
  // Candidates are tried in this order: the position itself, one and two cells on, then one and
  // two cells back. The first free one at a non-negative position wins, and p is moved to it.
  for (int64_t d : {0, 1, 2, -1, -2}) {
    const int64_t q = p + d * passo, c = arrotonda(q + passo, passo);
    if (q < 0 || o.celle.count(c)) continue;
    if (d != 0)
      avvisi.push_back({cosa + " spostato di " + std::to_string(d * passo) +
                            " m: la sua cella ha già " + occupante,
                        oggetto, p});
    p = q;
    o.celle[c] = cosa;
    return true;
  }
  avvisi.push_back(
      {cosa + " tolto: nessuna cella libera vicino (la sua ha già " + occupante + ")", oggetto, p});
  return false;
}

bool posa_segnale(occupazione& o, avvisi_bozza& avvisi, int64_t& p, const std::string& chi,
                  const std::string& oggetto) {
  const int64_t passo = formato::kMetriCella;
  std::string perche;
  for (int64_t d : {0, 1, 2, -1, -2}) {
    const int64_t q = p + d * passo, c = arrotonda(q + passo, passo);
    if (q < 0) continue;
    std::string no;
    if (const auto i = o.celle.find(c); i != o.celle.end()) no = "la sua cella ha già " + i->second;
    const std::array<int64_t, 4> suoi = regole::celle_marcatori_segnale(c);
    for (int64_t x : suoi)
      if (no.empty() && x >= 0 && o.marcatori.count(x))
        no = "i suoi marcatori cadrebbero su quelli di un altro segnale o di una stazione (cella " +
             std::to_string(x) + ")";
    if (!no.empty()) {
      // Only the first refused candidate's reason is kept, which is usually the signal's own cell.
      if (perche.empty()) perche = no;
      continue;
    }
    if (d != 0)
      avvisi.push_back(
          {chi + " spostato di " + std::to_string(d * passo) + " m: " + perche, oggetto, p});
    p = q;
    o.celle[c] = chi;
    // The markers are claimed only once the signal is placed, so a refused candidate leaves no
    // trace.
    for (int64_t x : suoi)
      if (x >= 0) o.marcatori.insert(x);
    return true;
  }
  avvisi.push_back({chi + " tolto: nessuna cella vicina va (" + perche + ")", oggetto, p});
  return false;
}

}  // namespace bozza
