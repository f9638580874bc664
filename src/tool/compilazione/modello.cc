/*
 * Writes the built-in scenario through Form1. It sets the folder, line name and train number, then
 * gathers the target paths: the two sources plus one document per formato::kDocumenti ending. Each
 * path is checked with ostacolo_sorgente before anything is created. The folder is made next, then
 * Form1 writes the line, the train and the documents, and the function returns a "scritto" line
 * for each path.
 */
#include "tool/compilazione/modello.h"

#include <vector>

#include "driver/form1.h"
#include "model/formato.h"
#include "platform/file.h"
#include "tool/comune/argomenti.h"

std::string scrivi_modello(const std::string& cartella, const std::string& linea,
                           const std::string& treno, bool forza) {
  Form1 f;
  f.cartella = cartella;
  f.nome_linea = linea;
  f.numero_treno = treno;
  std::vector<std::string> scritti = {f.file_linea(), f.file_treno()};
  for (const char* coda : formato::kDocumenti)
    scritti.push_back(f.nel_programma(formato::nome_documento(f.nome_linea, f.numero_treno, coda)));
  for (const std::string& n : scritti)
    if (std::string x = ostacolo_sorgente(n, forza); !x.empty()) throw file::errore_io(x);
  // The folder is created only after every path has passed, so a refused path leaves no new folder
  // behind.
  if (!file::crea_cartelle(cartella)) throw file::errore_io("impossibile creare " + cartella);
  f.dati_linea();
  f.dati_treno();
  f.dati_note();
  f.dati_rallentamenti();
  f.dati_scheda();
  std::string r;
  for (const std::string& n : scritti) r += "scritto " + n + "\n";
  return r;
}
