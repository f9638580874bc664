// The stations: at their stops on the route, every zone and stop cell on
// the line, the terminus at its stop with the zone the rails past it leave
// room for.
#pragma once
#include <vector>

#include "tool/bozza/stesura.h"

namespace bozza {

std::vector<stazione_bozza> disegna_stazioni(const mappa_osm& m, const std::vector<luogo>& tappe,
                                             const percorso& strada, const pianta_bozza& p,
                                             avvisi_bozza& avvisi);
// How far past the terminus' stop the route runs on for its longest zone.
double oltre_arrivo();

}  // namespace bozza
