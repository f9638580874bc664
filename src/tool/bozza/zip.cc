/*
 * Finds one entry of a zip archive held in memory by a case-insensitive ending of its name and
 * returns that entry's name and bytes. estrai_da_zip finds the end record with fine_zip, walks the
 * central directory entry by entry, and jumps from the first matching entry to its local header.
 * There it asks the caller's callback about the declared uncompressed size, then copies stored
 * data or inflates deflated data through gonfia. All fields are read with le, and each read is
 * preceded by a check of its offset against the buffer size.
 */
#include "tool/bozza/zip.h"

#include <zlib.h>

#include <cstdint>

#include "platform/testo.h"

namespace bozza {

namespace {

// Reads `byte` bytes from offset i as a little-endian number, building it from the last byte back:
// the bytes 50 4b 05 06 give 0x06054b50. It does no bounds check, so the caller must have checked
// that i + byte fits in b.
uint32_t le(std::string_view b, uint64_t i, int byte) {
  uint32_t v = 0;
  for (int k = byte - 1; k >= 0; --k)
    v = (v << 8) | static_cast<unsigned char>(b[i + static_cast<size_t>(k)]);
  return v;
}

// Compares only the last coda.size() characters, both lowercased, so ".HGT" matches ".hgt"; a name
// shorter than the ending never matches.
bool fine_con(std::string_view s, std::string_view coda) {
  if (s.size() < coda.size()) return false;
  return testo::minuscolo(s.substr(s.size() - coda.size())) == testo::minuscolo(coda);
}

// Inflates in a single call into a buffer pre-sized to the declared size. The result counts only
// if the stream ends and exactly `attesi` bytes came out, so a stream that would overflow the
// buffer or falls short fails.
bool gonfia(std::string_view compressi, size_t attesi, std::string& dati) {
  dati.assign(attesi, '\0');
  z_stream z{};
  // Negative window bits select raw deflate with no zlib header, which is how zip entries store
  // their data.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressi.data()));
  z.avail_in = static_cast<uInt>(compressi.size());
  z.next_out = reinterpret_cast<Bytef*>(dati.data());
  z.avail_out = static_cast<uInt>(dati.size());
  const int r = inflate(&z, Z_FINISH);
  const bool ok = r == Z_STREAM_END && z.total_out == attesi;
  inflateEnd(&z);
  return ok;
}

}  // namespace

namespace {

// The end record, in the last 64 kB (its comment may be that long).
uint64_t fine_zip(std::string_view b) {
  // An end record is at least 22 bytes long, so a shorter buffer cannot hold one.
  if (b.size() < 22) return std::string_view::npos;
  const uint64_t ultimo = b.size() - 22;
  const uint64_t primo = ultimo > 0xFFFF ? ultimo - 0xFFFF : 0;
  // Counts down from the last possible start to 65535 bytes before it, both included, so the match
  // nearest the end wins. Testing i-- > primo before using i avoids unsigned wrap when primo is 0.
  for (uint64_t i = ultimo + 1; i-- > primo;)
    if (le(b, i, 4) == 0x06054b50) return i;
  return std::string_view::npos;
}

}  // namespace

// Offsets are 64-bit: an archive's 32-bit fields near their limit must not
// wrap past the checks.
esito<voce_zip> estrai_da_zip(std::string_view b, std::string_view coda, perche_no misura) {
  auto no = [](std::string perche) {
    return guasto_di(genere_guasto::ingresso, std::move(perche));
  };
  const uint64_t fine = fine_zip(b);
  if (fine == std::string_view::npos) return no("non è un archivio zip leggibile");
  // Offset 10 of the end record holds the entry count and offset 16 holds where the central
  // directory starts.
  const uint64_t voci = le(b, fine + 10, 2);
  uint64_t p = le(b, fine + 16, 4);
  for (uint64_t v = 0; v < voci; ++v) {
    // A truncated or mis-signed central header ends the walk, and the call reports that no
    // matching file was found.
    if (p + 46 > b.size() || le(b, p, 4) != 0x02014b50) break;
    const uint64_t metodo = le(b, p + 10, 2), compressa = le(b, p + 20, 4),
                   piena = le(b, p + 24, 4), locale = le(b, p + 42, 4);
    const uint64_t n = le(b, p + 28, 2), extra = le(b, p + 30, 2), commento = le(b, p + 32, 2);
    if (p + 46 + n > b.size()) break;
    const std::string_view questo = b.substr(p + 46, n);
    // Moves past this entry's name, extra field and comment before the name test, so a skipped
    // entry still advances to the next one.
    p += 46 + n + extra + commento;
    if (!fine_con(questo, coda)) continue;
    if (locale + 30 > b.size() || le(b, locale, 4) != 0x04034b50) break;
    // The local header's own name and extra lengths decide where the data starts; they may differ
    // from the central copies.
    const uint64_t inizio = locale + 30 + le(b, locale + 26, 2) + le(b, locale + 28, 2);
    if (inizio + compressa > b.size()) break;
    voce_zip r{std::string(questo), {}};
    if (const std::string troppo = misura(piena); !troppo.empty())
      return no(r.nome + " nell'archivio: " + troppo);
    const std::string_view c = b.substr(inizio, compressa);
    // Stored data is accepted only when its two sizes agree; anything else falls through to the
    // error below.
    if (metodo == 0 && compressa == piena) {
      r.dati = std::string(c);
      return r;
    }
    if (metodo == 8 && gonfia(c, piena, r.dati)) return r;
    // Any other method or a failed inflate ends the search with an error; later entries with the
    // same ending are not tried.
    return no("l'archivio zip è rovinato o usa una compressione che non si legge (" + r.nome + ")");
  }
  return no("l'archivio zip non contiene un file " + std::string(coda) + " leggibile");
}

}  // namespace bozza
