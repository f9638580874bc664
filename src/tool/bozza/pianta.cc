#include "tool/bozza/pianta.h"

#include <algorithm>
#include <cmath>

#include "model/numeri.h"
#include "tool/bozza/testi.h"

namespace bozza {

namespace {

// The bearing of the plan's +y axis is written with this many decimals, and
// the plan is drawn with the value written.
constexpr int kCifreRotta = 7;

// A route longer than this many times the straight lines between its places
// is a detour.
constexpr double kDeviazione = 1.5;

}  // namespace

std::string dove(int64_t posizione) {
  return std::to_string(posizione) + " m";
}

pianta_bozza disegna_pianta(const mappa_osm& m, const percorso& strada) {
  pianta_bozza r;
  const coordinate origine = m.nodi[strada.nodi[0]].dove();
  std::vector<punto> nodi;
  const piano nord(origine, 0);
  for (uint32_t n : strada.nodi) {
    r.dove_nodi.push_back(m.nodi[n].dove());
    nodi.push_back(nord.proietta(r.dove_nodi.back()));
  }
  const punto v = verso_iniziale(nodi);
  double rotta = gradi(arcotangente2(v.x, v.y));
  if (rotta < 0) rotta += 360;
  double scala = 1;
  for (int i = 0; i < kCifreRotta; ++i) scala *= 10;
  rotta = std::nearbyint(rotta * scala) / scala;
  r.pn = piano(origine, rotta);
  for (size_t k = 0; k < nodi.size(); ++k) nodi[k] = r.pn.proietta(m.nodi[strada.nodi[k]].dove());
  r.guida = costruisci_bersaglio(nodi, kRigiditaGuida);
  r.t = traccia(r.guida);
  r.lungo_nodi = r.guida.nodi;
  r.lunghezza = r.t.fine;
  return r;
}

int64_t posizione_nodo(const pianta_bozza& p, size_t k) {
  return std::min(p.t.punto_a(p.lungo_nodi[k]), p.lunghezza);
}

deviazione_percorso misura_deviazione(const mappa_osm& m, const percorso& strada,
                                      const std::vector<luogo>& tappe, avvisi_bozza& avvisi) {
  deviazione_percorso d;
  d.lunghezza = lunghezza_percorso(m, strada);
  d.diretta = distanza_diretta(m, strada);
  d.presente = d.diretta > 0 && d.lunghezza > kDeviazione * d.diretta;
  if (!d.presente) return d;
  std::string nomi;
  for (size_t k = 0; k < tappe.size(); ++k)
    nomi += std::string(k == 0                  ? "da «"
                        : k + 1 == tappe.size() ? " a «"
                                                : " per «") +
            tappe[k].nome + "»";
  // The first warning of all: it may explain the rest.
  avvisi.insert(avvisi.begin(),
                {"deviazione: il percorso " + nomi + " è lungo " + dove(std::llround(d.lunghezza)) +
                     ", " + testo_reale(d.lunghezza / d.diretta, 1) +
                     " volte la distanza in linea d'aria fra le fermate in fila (" +
                     dove(std::llround(d.diretta)) + "): le --via sono forse fuori ordine",
                 "", -1});
  return d;
}

}  // namespace bozza
