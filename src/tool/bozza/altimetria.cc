/*
 * Reads SRTM elevation tiles, either raw or as the .hgt entry of a zip archive, and gives the
 * height at a coordinate. tessera_da_file reads a bounded number of bytes and hands them to
 * leggi_tessera. leggi_tessera unwraps a zip, takes the tile's corner from a name, checks that the
 * size fits one of the two sides, and decodes the big-endian heights row by row. quota
 * interpolates bilinearly inside the first tile that covers the point.
 */
#include "tool/bozza/altimetria.h"

#include <cmath>

#include "platform/file.h"
#include "platform/testo.h"
#include "tool/bozza/zip.h"

namespace bozza {

namespace {

// Marks a missing height; if any of the four surrounding heights holds it, quota gives vuoto.
constexpr int16_t kVuoto = -32768;

// The corner a tile's name gives: N50E011, s12w077 (anywhere in the name).
bool angolo(const std::string& nome, int& lat, int& lon) {
  // The name is lowered first, and the first seven-character window of letter, two digits, letter,
  // three digits decides: "S12W077" gives -12, -77. An out-of-range match fails without looking
  // further.
  const std::string n = testo::minuscolo(nome);
  for (size_t i = 0; i + 7 <= n.size(); ++i) {
    const char a = n[i], b = n[i + 3];
    if ((a != 'n' && a != 's') || (b != 'e' && b != 'w')) continue;
    bool cifre = true;
    for (size_t k : {1, 2, 4, 5, 6}) cifre = cifre && n[i + k] >= '0' && n[i + k] <= '9';
    if (!cifre) continue;
    lat = (n[i + 1] - '0') * 10 + (n[i + 2] - '0');
    lon = (n[i + 4] - '0') * 100 + (n[i + 5] - '0') * 10 + (n[i + 6] - '0');
    if (a == 's') lat = -lat;
    if (b == 'w') lon = -lon;
    return lat >= -90 && lat < 90 && lon >= -180 && lon < 180;
  }
  return false;
}

constexpr int kLati[] = {1201, 3601};

uint64_t byte_di(int lato) {
  // 1201 gives 2,884,802 bytes and 3601 gives 25,934,402.
  return static_cast<uint64_t>(lato) * static_cast<uint64_t>(lato) * 2;
}

// The side of a tile of this many bytes, or 0.
int lato_di(uint64_t byte) {
  for (int lato : kLati)
    if (byte == byte_di(lato)) return lato;
  return 0;
}

// An empty result means the size fits a tile. It is passed to estrai_da_zip and also gives the
// refusal's text.
std::string misura_tessera(uint64_t byte) {
  if (lato_di(byte) != 0) return "";
  return std::to_string(byte) +
         " byte non sono una tessera SRTM (1201×1201 o 3601×3601 altezze di 2 byte)";
}

}  // namespace

esito<tessera> leggi_tessera(const std::string& nome, const std::string& dati) {
  auto no = [&](const std::string& perche) {
    return guasto_di(genere_guasto::ingresso, nome + ": " + perche);
  };
  tessera t;
  voce_zip v{nome, {}};
  const std::string* h = &dati;
  // "PK\x03\x04" is a zip local-file header. h then points at the extracted entry, and the entry's
  // name is tried for the corner before the outer name.
  if (dati.size() >= 4 && dati.compare(0, 4, "PK\x03\x04") == 0) {
    esito<voce_zip> e = estrai_da_zip(dati, ".hgt", misura_tessera);
    if (!e) return no(e.errore().testo);
    v = std::move(*e);
    h = &v.dati;
  }
  t.nome = nome;
  if (!angolo(v.nome, t.lat0, t.lon0) && !angolo(nome, t.lat0, t.lon0))
    return no("il nome non dice l'angolo della tessera (come N50E011.hgt)");
  t.lato = lato_di(h->size());
  if (t.lato == 0) return no(misura_tessera(h->size()));
  t.quote.resize(static_cast<size_t>(t.lato) * t.lato);
  for (size_t i = 0; i < t.quote.size(); ++i)
    t.quote[i] =
        static_cast<int16_t>(static_cast<uint16_t>((static_cast<unsigned char>((*h)[2 * i]) << 8) |
                                                   static_cast<unsigned char>((*h)[2 * i + 1])));
  return t;
}

esito<tessera> tessera_da_file(const std::string& nome) {
  // An archive holds little more than its tile.
  const uint64_t massimo = 2 * byte_di(kLati[1]);
  std::string dati;
  const file::lettura l = file::leggi_al_piu(nome, massimo, dati);
  if (l.esito == file::esito_lettura::troppo_grande)
    return guasto_di(genere_guasto::ingresso, nome + ": " + misura_tessera(l.dimensione));
  if (l.esito != file::esito_lettura::letto)
    return guasto_di(genere_guasto::io, "impossibile leggere la tessera " + nome +
                                            (l.motivo.empty() ? "" : ": " + l.motivo));
  return leggi_tessera(nome, dati);
}

esito_quota quota(const std::vector<tessera>& tessere, coordinate c, double& metri) {
  for (const tessera& t : tessere) {
    // Rows count south from the north edge and columns east from the west edge. With side 1201, a
    // point at lat0 + 0.5, lon0 + 0.25 gives y = 600 and x = 300.
    const double y = (t.lat0 + 1 - c.lat) * (t.lato - 1), x = (c.lon - t.lon0) * (t.lato - 1);
    if (y < 0 || x < 0 || y > t.lato - 1 || x > t.lato - 1) continue;
    // Clamping to side - 2 lets a point on the south or east edge use the last cell with a
    // fraction of 1.
    const int r = std::min(static_cast<int>(y), t.lato - 2),
              k = std::min(static_cast<int>(x), t.lato - 2);
    const double fy = y - r, fx = x - k;
    auto q = [&](int a, int b) { return t.quote[static_cast<size_t>(a) * t.lato + b]; };
    const int16_t v[4] = {q(r, k), q(r, k + 1), q(r + 1, k), q(r + 1, k + 1)};
    // The first covering tile decides, even when its heights are missing; later tiles are not
    // tried.
    for (int16_t z : v)
      if (z == kVuoto) return esito_quota::vuoto;
    metri = (v[0] * (1 - fx) + v[1] * fx) * (1 - fy) + (v[2] * (1 - fx) + v[3] * fx) * fy;
    return esito_quota::trovata;
  }
  return esito_quota::fuori;
}

}  // namespace bozza
