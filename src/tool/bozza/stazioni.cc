#include "tool/bozza/stazioni.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "model/formato.h"
#include "model/numeri.h"
#include "model/regole.h"
#include "tool/bozza/pianta.h"

namespace bozza {

namespace {

// Stops nearer the route than this (the other tracks of its station) count
// as on it; a station's or a halt's node of a name with no stop on it, this near.
constexpr double kDistanzaFermata = 30;
constexpr double kDistanzaStazione = 150;
// Zone lengths by kind, and the shorter ones tried where stations are close.
constexpr int kTipoPrima = 8, kTipoStazione = 4, kTipoFermata = 12;
constexpr std::array<int64_t, 4> kLunghezzeZona = {400, 300, 200, 100};
constexpr int64_t kZonaPrima = 500;
// A place with at least this many stop positions is a station, not a halt.
constexpr size_t kBinariStazione = 3;

struct candidata {
  std::string nome;
  double lungo;  // metres along the track
  uint32_t nodo;
  size_t fermate = 0;
  // How the stop stands: on the route's own track, on another of its
  // station's, only a station's node beside the route.
  int rango = 0;
};

// The route's length along the track nearest a map node, and how far from it.
std::pair<double, double> sul_percorso(const std::vector<punto>& nodi, const pianta_bozza& p,
                                       punto q) {
  double minimo = HUGE_VAL, lungo = -1;
  for (size_t k = 0; k + 1 < nodi.size(); ++k) {
    const punto a = nodi[k], v = {nodi[k + 1].x - a.x, nodi[k + 1].y - a.y};
    const double l2 = v.x * v.x + v.y * v.y;
    if (l2 == 0) continue;
    const double t = std::clamp(((q.x - a.x) * v.x + (q.y - a.y) * v.y) / l2, 0.0, 1.0);
    const double d = std::hypot(q.x - a.x - t * v.x, q.y - a.y - t * v.y);
    if (d < minimo)
      minimo = d, lungo = p.lungo_nodi[k] + t * (p.lungo_nodi[k + 1] - p.lungo_nodi[k]);
  }
  return {lungo, minimo};
}

// Every stop name on the route, at its first stop along it: a stop on the
// track (or on the station's other tracks) before a station's node beside.
std::vector<candidata> candidate(const mappa_osm& m, const std::vector<luogo>& tappe,
                                 const percorso& strada, const pianta_bozza& p) {
  std::map<uint32_t, size_t> sulla_strada;
  for (size_t k = strada.nodi.size(); k-- > 0;) sulla_strada[strada.nodi[k]] = k;
  std::vector<punto> nodi;
  for (uint32_t n : strada.nodi) nodi.push_back(p.pn.proietta(m.nodi[n].dove()));
  std::map<std::string, candidata> per_nome;
  for (const fermata_osm* f : fermate_ferroviarie(m)) {
    double lungo = -1;
    int rango = 0;
    if (auto i = sulla_strada.find(f->nodo); i != sulla_strada.end()) {
      lungo = p.lungo_nodi[i->second];
    } else {
      const auto [l, d] = sul_percorso(nodi, p, p.pn.proietta(m.nodi[f->nodo].dove()));
      rango = d <= kDistanzaFermata ? 1 : 2;
      const bool stazione =
          f->genere == genere_fermata::stazione || f->genere == genere_fermata::fermata;
      if (rango == 1 || (stazione && d <= kDistanzaStazione)) lungo = l;
    }
    if (lungo < 0) continue;
    candidata& c = per_nome[nome_confrontabile(f->nome)];
    const bool prima = c.nome.empty();
    c.fermate += rango < 2;
    if (prima || rango < c.rango || (rango == c.rango && lungo < c.lungo))
      c.nome = f->nome, c.lungo = lungo, c.nodo = f->nodo, c.rango = rango;
  }
  // A place the route was asked through stands where the route met it.
  for (size_t k = 1; k + 1 < tappe.size(); ++k) {
    candidata& c = per_nome[nome_confrontabile(tappe[k].nome)];
    c.nome = tappe[k].nome, c.nodo = tappe[k].nodo;
    c.lungo = p.lungo_nodi[strada.tappe[k]];
    c.fermate = std::max(c.fermate, tappe[k].nodi.size() - tappe[k].accanto.size());
  }
  std::vector<candidata> r;
  for (auto& [k, c] : per_nome) r.push_back(c);
  std::stable_sort(r.begin(), r.end(),
                   [](const candidata& a, const candidata& c) { return a.lungo < c.lungo; });
  return r;
}

regole::zona_stazione zona_di(const stazione_bozza& s, int64_t lunghezza) {
  return regole::zona_della_stazione(s.tipo, s.posizione, lunghezza, false);
}

int64_t fine_zona(const stazione_bozza& s) {
  return zona_di(s, s.lunghezza).fine;
}

// The longest zone that keeps 350 m from the station before and ends on the
// line; false for none.
bool zona(const stazione_bozza& prima, stazione_bozza& s, int64_t massima, int64_t fine_linea) {
  for (int64_t l : kLunghezzeZona) {
    if (l > massima) continue;
    const regole::zona_stazione z = zona_di(s, l);
    if (z.inizio - formato::kDistanzaZone >= fine_zona(prima) && z.fine <= fine_linea) {
      s.lunghezza = l;
      return true;
    }
  }
  return false;
}

int64_t multiplo_di_cella(double p) {
  return arrotonda(static_cast<int64_t>(std::llround(p)), formato::kMetriCella) *
         formato::kMetriCella;
}

// The terminus at its stop; where the rails end too soon after it for even
// the shortest zone, as far back as that zone needs.
stazione_bozza arrivo(const std::vector<luogo>& tappe, const percorso& strada,
                      const pianta_bozza& p) {
  stazione_bozza u;
  u.nome = tappe.back().nome, u.tipo = kTipoStazione;
  u.nodo = tappe.back().nodo, u.principale = true;
  u.posizione = multiplo_di_cella(static_cast<double>(posizione_nodo(p, strada.tappe.back())));
  while (u.posizione > 0 && zona_di(u, kLunghezzeZona.back()).fine > p.lunghezza)
    u.posizione -= formato::kMetriCella;
  return u;
}

std::string nodo_testo(const mappa_osm& m, uint32_t n) {
  return "nodo " + std::to_string(m.nodi[n].id);
}

}  // namespace

double oltre_arrivo() {
  stazione_bozza u;
  u.tipo = kTipoStazione;
  return static_cast<double>(zona_di(u, kLunghezzeZona.front()).fine + formato::kMetriCella);
}

std::vector<stazione_bozza> disegna_stazioni(const mappa_osm& m, const std::vector<luogo>& tappe,
                                             const percorso& strada, const pianta_bozza& p,
                                             avvisi_bozza& avvisi) {
  std::vector<stazione_bozza> r;
  const std::string prima = nome_confrontabile(tappe.front().nome);
  const std::string ultima = nome_confrontabile(tappe.back().nome);
  stazione_bozza s;
  s.nome = tappe.front().nome, s.tipo = kTipoPrima, s.lunghezza = kZonaPrima;
  s.nodo = tappe.front().nodo;
  r.push_back(s);
  stazione_bozza u = arrivo(tappe, strada, p);
  for (const candidata& c : candidate(m, tappe, strada, p)) {
    const std::string n = nome_confrontabile(c.nome);
    if (n == prima || n == ultima) continue;
    stazione_bozza x;
    x.nome = c.nome, x.nodo = c.nodo, x.principale = c.fermate >= kBinariStazione;
    x.tipo = x.principale ? kTipoStazione : kTipoFermata;
    x.posizione = multiplo_di_cella(std::min(p.t.punto_a(c.lungo), p.lunghezza));
    if (x.posizione >= u.posizione) continue;  // on the run past the terminus
    if (!zona(r.back(), x, x.principale ? 400 : 300, p.lunghezza)) {
      avvisi.push_back({"fermata «" + c.nome + "» tolta: troppo vicina a «" + r.back().nome +
                            "» (le zone vogliono 350 m fra loro)",
                        nodo_testo(m, c.nodo), x.posizione});
      continue;
    }
    r.push_back(x);
  }
  while (!zona(r.back(), u, 400, p.lunghezza) && r.size() > 1) {
    avvisi.push_back({"fermata «" + r.back().nome + "» tolta: troppo vicina all'arrivo",
                      nodo_testo(m, r.back().nodo), r.back().posizione});
    r.pop_back();
  }
  if (u.lunghezza == 0) u.lunghezza = kLunghezzeZona.back();
  r.push_back(u);
  // The table holds 78 stations and named signs together.
  while (r.size() > static_cast<size_t>(formato::kStazioniPiuCartelli)) {
    const stazione_bozza& x = r[r.size() - 2];
    avvisi.push_back({"fermata «" + x.nome + "» tolta: la tabella tiene 78 stazioni",
                      nodo_testo(m, x.nodo), x.posizione});
    r.erase(r.end() - 2);
  }
  return r;
}

}  // namespace bozza
