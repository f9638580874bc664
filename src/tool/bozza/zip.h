// The one file a .zip archive holds that ends in a given way (an SRTM tile
// in its archive), stored or deflated.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "tool/comune/guasto.h"

namespace bozza {

// Why a file of this many bytes is not the one wanted; empty when it may be.
using perche_no = std::string (*)(uint64_t byte);

struct voce_zip {
  std::string nome, dati;
};

// An entry whose declared size `misura` refuses is refused with its reason
// before anything is inflated.
esito<voce_zip> estrai_da_zip(std::string_view zip, std::string_view coda, perche_no misura);

}  // namespace bozza
