// The track cells the draft's objects hold: one object every stage that
// places something asks and fills, seeded by the stations, whose stops and
// markers come first.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tool/bozza/stesura.h"

namespace bozza {

struct occupazione {
  std::map<int64_t, std::string> celle;  // the cell and what holds it
  std::set<int64_t> marcatori;           // cells that hold a station's or a signal's marker
};

// The stations' stop cells and markers.
occupazione occupazione_stazioni(const std::vector<stazione_bozza>& stazioni);

// Puts an object at a free cell: its own (the cell of position p), or one
// up to two cells on, then back, with a warning; false (and a warning) when
// none is free. `cosa` names it in the warnings.
bool posa(occupazione& o, avvisi_bozza& avvisi, int64_t& p, const std::string& cosa,
          const std::string& oggetto);
// The same for a signal, whose markers must also fall on no other marker.
bool posa_segnale(occupazione& o, avvisi_bozza& avvisi, int64_t& p, const std::string& chi,
                  const std::string& oggetto);

}  // namespace bozza
