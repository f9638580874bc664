// `scenario preview`: the page of the line on 127.0.0.1, recompiled at every save.
#pragma once
#include <cstddef>
#include <string>

#include "tool/comune/argomenti.h"
#include "tool/server/anteprima/servizio.h"

int comando_preview(const argomenti& a);

// Each preview holds a port, two threads and a compile of its own: an author
// compares a few scenarios at most, in the editor or the studio.
constexpr size_t kAnteprimeMassime = 4;

// The line that gives a preview's address.
std::string annuncio_anteprima(const std::string& linea, const std::string& treno,
                               const std::string& indirizzo);

// Where the page's pack goes when the author names no folder: beside the
// sources, in a folder of its own named after the scenario.
std::string cartella_pacchetto(const std::string& cartella, const std::string& linea,
                               const std::string& treno);

// The preview of a pair with the page's edits written to the disk, as
// `preview --edit` serves it (`cartella` absolute; `pacchetto` empty: the
// folder above). Port, map and log are the caller's.
impostazioni_anteprima anteprima_modificabile(const std::string& cartella, const std::string& linea,
                                              const std::string& treno, bool utf8,
                                              const std::string& pacchetto = {});
