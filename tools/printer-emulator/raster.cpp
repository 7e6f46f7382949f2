// Raster pictures in the listing. Decoding of "LD" and "LCR" arrives with picture printing;
// until then they are listed as plain commands.
#include "responder.h"

namespace printer_sim {

int CommandSplitter::TryRaster(const std::function<void(Command&&)>&, bool) { return -1; }

bool WriteRasterPng(const Command&, const std::string&) { return false; }

}  // namespace printer_sim
