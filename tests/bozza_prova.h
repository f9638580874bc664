// A draft for the tests: the drafted value, or why there is none, side by
// side, for the assertions to print.
#pragma once
#include <string>
#include <utility>

#include "tool/bozza/stesura.h"

struct prova_bozza : bozza::bozza_disegnata {
  std::string errore;  // "" when drafted
};

inline prova_bozza prova_di(esito<bozza::bozza_disegnata>&& e) {
  prova_bozza r;
  if (e)
    static_cast<bozza::bozza_disegnata&>(r) = std::move(*e);
  else
    r.errore = e.errore().messaggio();
  return r;
}
