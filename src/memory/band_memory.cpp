#include "memory/band_memory.h"

namespace vorlin {

std::string defaultBandRecord(int band) {
    (void)band;
    return {};
}

bool isValidBandRecord(std::string_view record) { return !record.empty(); }

bool isValidChannelRecord(std::string_view record) { return !record.empty(); }

void bandOfFrequency(PanelState& s) { (void)s; }

void storeBandRecord(PanelState& s) { (void)s; }

void loadBandMemory(PanelState& s) { (void)s; }

void saveBandMemory(PanelState& s) { (void)s; }

}  // namespace vorlin
