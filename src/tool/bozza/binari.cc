// The map's rails on a plan's plane, for the preview.
#include "tool/bozza/bozza.h"
#include "tool/bozza/mappa.h"

namespace bozza {

// Each map way becomes its coordinates, in the way's order, looked up by node index in m.nodi; a
// map that fails to load returns its error unchanged.
esito<binari_mappa> leggi_binari(const std::string& nome) {
  const esito<mappa_osm> e = mappa_da_file(nome);
  if (!e) return e.errore();
  const mappa_osm& m = *e;
  binari_mappa b;
  for (const via_osm& v : m.vie) {
    b.vie.emplace_back();
    for (uint32_t n : v.nodi) b.vie.back().push_back(m.nodi[n].dove());
  }
  return b;
}

std::vector<std::vector<double>> binari_nel_piano(const binari_mappa& b, const posto_mappa& p) {
  // The plane is anchored at plan point 0, with +y along p.rotta. Each way is flattened into x, y
  // pairs, so a way of n nodes gives 2n doubles.
  const piano pn({p.lat, p.lon}, p.rotta);
  std::vector<std::vector<double>> r;
  for (const std::vector<coordinate>& v : b.vie) {
    r.emplace_back();
    for (const coordinate& c : v) {
      const punto q = pn.proietta(c);
      r.back().push_back(q.x);
      r.back().push_back(q.y);
    }
  }
  return r;
}

}  // namespace bozza
