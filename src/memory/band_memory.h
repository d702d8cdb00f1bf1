#pragma once
// Per-band records, the ten channels and savmem.dat.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/panel_state.h"

namespace vorlin {

// True for a bandIndex that has a record (1..12).
bool hasBandRecord(int band);

// The record of band 1..12 and of channel slot 0..9: the one way to reach
// them. Any other number has no record and gives nullptr: bandIndex 0, or 99
// after a frequency outside the bands, never reaches past the table.
inline Text* bandRecord(PanelFields& s, int band) {
    return hasBandRecord(band) ? &s.bandRecords[static_cast<std::size_t>(band)] : nullptr;
}
inline const Text* bandRecord(const PanelFields& s, int band) {
    return hasBandRecord(band) ? &s.bandRecords[static_cast<std::size_t>(band)] : nullptr;
}
inline Text* channelRecord(PanelFields& s, int slot) {
    return slot >= 0 && slot <= 9 ? &s.channelRecords[static_cast<std::size_t>(slot)] : nullptr;
}
inline const Text* channelRecord(const PanelFields& s, int slot) {
    return slot >= 0 && slot <= 9 ? &s.channelRecords[static_cast<std::size_t>(slot)] : nullptr;
}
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
