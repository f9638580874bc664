// What stands beside the track after the stations: the speed limits and
// their boards, the signals, the level crossings' signs. Each takes the
// cells the stages before it left free.
#pragma once
#include <cstddef>
#include <vector>

#include "tool/bozza/occupazione.h"
#include "tool/bozza/stesura.h"

namespace bozza {

velocita_bozza disegna_velocita(const mappa_osm& m, const percorso& strada, const pianta_bozza& p,
                                const scelte_bozza& s, occupazione& o, avvisi_bozza& avvisi);
std::vector<segnale_bozza> disegna_segnali(const mappa_osm& m, const percorso& strada,
                                           const pianta_bozza& p, occupazione& o,
                                           avvisi_bozza& avvisi);
// Level crossings as named signs, as many as the table has room for beside
// the stations (`posti`), each with the kilometre the reference points give.
std::vector<cartello_bozza> disegna_passaggi(const mappa_osm& m, const percorso& strada,
                                             const pianta_bozza& p, const chilometri_bozza& km,
                                             size_t posti, occupazione& o, avvisi_bozza& avvisi);

}  // namespace bozza
