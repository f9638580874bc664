#pragma once
#include <vector>

#include "tool/bozza/stesura.h"

namespace bozza {

// The gradients from the tiles' heights along the route.
pendenze_bozza disegna_pendenze(const mappa_osm& m, const std::vector<tessera>& dem,
                                const percorso& strada, const pianta_bozza& p,
                                avvisi_bozza& avvisi);

}  // namespace bozza
