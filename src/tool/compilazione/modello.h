// `scenario sources`: the built-in scenario written as an author's sources.
#pragma once
#include <string>

// Writes the built-in scenario's two sources and its three documents into
// `cartella` (created when missing), named after `linea` and `treno`; its
// report, a "scritto" line each. Nothing is written while one of the five
// stands in the way (see ostacolo_sorgente; `forza` replaces files). Throws
// file::errore_io.
std::string scrivi_modello(const std::string& cartella, const std::string& linea,
                           const std::string& treno, bool forza);
