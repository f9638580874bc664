// The plan: the route's nodes placed on it, the plan fitted to them; the
// first stage after the route, and what every later one measures along.
#pragma once
#include <cstdint>
#include <vector>

#include "tool/bozza/stesura.h"

namespace bozza {

pianta_bozza disegna_pianta(const mappa_osm& m, const percorso& strada);
// Where route node k stands on the plan.
int64_t posizione_nodo(const pianta_bozza& p, size_t k);
// A route much longer than the straight lines between its places (--via out
// of order?): the figures, and the warning when it is one.
deviazione_percorso misura_deviazione(const mappa_osm& m, const percorso& strada,
                                      const std::vector<luogo>& tappe, avvisi_bozza& avvisi);

}  // namespace bozza
