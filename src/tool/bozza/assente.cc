// The tool built without libosmium: the subcommand exists and says why it
// cannot run.
#include <cstdio>

#include "tool/bozza/bozza.h"

// Prints the reason to stderr and returns kUscitaFallita without reading the arguments, so
// `scenario draft` still exists in a build without libosmium.
int comando_draft(const argomenti&) {
  std::fprintf(stderr,
               "scenario draft: non disponibile in questa build (mancavano libosmium, protozero "
               "o zlib quando è stata compilata)\n");
  return kUscitaFallita;
}

namespace bozza {

// Hands the same reason back inside the result, next to kUscitaFallita and an empty string,
// instead of printing it.
esito_comando scrivi_bozza(const opzioni_bozza&, bool, bool) {
  return {kUscitaFallita, "",
          "scenario draft: non disponibile in questa build (mancavano libosmium, protozero o zlib "
          "quando è stata compilata)\n"};
}

esito<std::vector<std::string>> nomi_fermate(const std::string&) {
  return guasto_di(genere_guasto::uso, "draft non disponibile in questa build");
}

// An empty string reports no impossible option, so the refusal comes from scrivi_bozza's message
// instead.
std::string opzioni_impossibili(const opzioni_bozza&) {
  return {};
}

esito<std::string> elenco_corse(const std::string&, const std::string&, const std::string&) {
  return guasto_di(genere_guasto::uso, "draft non disponibile in questa build");
}

// Every file is altro, the kind the header gives for a build with no draft.
genere_file genere_di_file(const std::string&) {
  return genere_file::altro;
}

esito<binari_mappa> leggi_binari(const std::string&) {
  return guasto_di(genere_guasto::uso,
                   "--map non disponibile in questa build (mancavano libosmium, protozero o zlib)");
}

std::vector<std::vector<double>> binari_nel_piano(const binari_mappa&, const posto_mappa&) {
  return {};
}

// False means no placement was read, as when the source lacks both lines.
bool posto_da_sorgente(std::string_view, posto_mappa&) {
  return false;
}

}  // namespace bozza
