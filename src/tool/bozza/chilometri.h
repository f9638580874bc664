#pragma once
#include <cstdint>

#include "tool/bozza/stesura.h"

namespace bozza {

// The three kilometric reference points from the map's posts on the route.
chilometri_bozza disegna_chilometri(const mappa_osm& m, const percorso& strada,
                                    const pianta_bozza& p);
// The chainage the compiled reference points give at a position.
int64_t progressiva_bozza(const chilometri_bozza& k, int64_t posizione);

}  // namespace bozza
