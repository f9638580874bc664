// `scenario draft`: a line and a train drafted from an OpenStreetMap file
// and SRTM tiles, with a report of how far the compiled plan lies from the
// map's track. Built only where libosmium is; elsewhere the subcommand says
// why it is missing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/formato.h"
#include "tool/bozza/geodesia.h"
#include "tool/comune/argomenti.h"
#include "tool/comune/guasto.h"

int comando_draft(const argomenti& a);

namespace bozza {

// What the draft was asked for, beyond the map and the names.
struct scelte_bozza {
  int velocita_predefinita = 100;  // km/h, for ways without maxspeed
  int sosta = 30;                  // seconds at every station between the ends
  int margine = 10;                // per cent on the train's run
  int64_t partenza = 8 * 3600;     // seconds after midnight
};

struct opzioni_bozza {
  std::string mappa;
  std::vector<std::string> dem;
  std::string da, a;
  std::vector<std::string> via;
  std::string gtfs, corsa;             // a feed and its trip, in place of the route's places
  std::string cartella, linea, treno;  // where the sources go, and their names
  scelte_bozza scelte;
};

// Every place named is a station of the line, and the table holds 78 with
// the two ends: more could never all be there.
constexpr size_t kViaMassime = formato::kStazioniPiuCartelli - 2;

// What the options lack or hold together that the draft cannot take, in
// Italian; "" when they can be drafted.
std::string opzioni_impossibili(const opzioni_bozza& o);

// `scenario draft --trips`: the feed's trips from one stop to the other,
// one trip in two lines.
esito<std::string> elenco_corse(const std::string& feed, const std::string& da,
                                const std::string& a);

// The whole subcommand past its arguments: the sources refused where they
// exist (unless `forza`), the draft, both written or neither, the report
// (a line of JSON with `json`). What `scenario draft` prints and its status.
esito_comando scrivi_bozza(const opzioni_bozza& o, bool forza, bool json);

// The railway stops' names of a map, sorted, once each: the names --from,
// --to and --via take.
esito<std::vector<std::string>> nomi_fermate(const std::string& mappa);

// What a file is to the draft, by its name: a map it reads, a tile, a
// timetable feed (an archive that is no tile), or neither (nothing where
// this build has no draft).
enum class genere_file : uint8_t { altro, mappa, tessera, orario };
genere_file genere_di_file(const std::string& nome);

// The line source of a draft names, before "[generale]" (which the reader
// passes over), where its plan lies on the map: the latitude and longitude
// of plan point 0 and the bearing of the plan's +y axis, degrees clockwise
// from north (+x to its right).
constexpr const char* kChiaveOrigine = "origine mappa";
constexpr const char* kChiaveRotta = "rotta mappa";

struct posto_mappa {
  double lat = 0, lon = 0, rotta = 0;
};
// Reads those two lines from a line source; false when it has not both.
bool posto_da_sorgente(std::string_view linea, posto_mappa& p);

// The rail ways of a map, to be drawn under a plan (`preview --map`).
struct binari_mappa {
  std::vector<std::vector<coordinate>> vie;
};
// Or the reason in Italian (also where this build has no libosmium).
esito<binari_mappa> leggi_binari(const std::string& file);
// The ways on the plane of a plan placed at p: x, y pairs in metres.
std::vector<std::vector<double>> binari_nel_piano(const binari_mappa& b, const posto_mappa& p);

}  // namespace bozza
