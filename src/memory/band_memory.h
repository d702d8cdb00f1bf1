#pragma once
// Per-band records, the ten channels and savmem.dat.
#include <string>
#include <string_view>

#include "core/panel_state.h"

namespace vorlin {

// True for a bandIndex that has a record (1..12).
bool hasBandRecord(int band);
// The band (1..11) of a whole number of MHz, or `other` when it lies in
// none; the 6 m band runs from 50 MHz up to highest6m.
int bandOfWholeMhz(int mhz, int other, int highest6m = 53);

// The default 27-character record of band 1..12.
std::string defaultBandRecord(int band);
// "dd" "A" 11 digits "B" 11 digits "0"/"1".
bool isValidBandRecord(std::string_view record);
// "9" (empty) or the 31-character channel layout.
bool isValidChannelRecord(std::string_view record);

void bandOfFrequency(PanelState& s);
void storeBandRecord(PanelState& s);
void loadBandMemory(PanelState& s);
void saveBandMemory(PanelState& s);

}  // namespace vorlin
