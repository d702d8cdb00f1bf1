#pragma once
// The frequency as the radio answers it and as the panel shows and speaks it.
#include <string>
#include <string_view>

#include "core/text.h"

namespace vorlin {

// The frequency text of eleven digits of hertz: "00014074000" gives
// "   14.074000" (MHz, ".", six digits, leading zeros as blanks).
std::string frequencyTextOf(std::string_view elevenDigits);

// A frequency answer: "FA" or "FB", eleven digits of hertz and ";"
// ("FA00014074000;"). Anything else (an answer cut short, a digit place
// holding another character) is not a frequency; bytes after the ";" are not
// looked at.
bool isFrequencyReply(const Text& reply);
// The form a frequency answer is kept in once shown: the answer without its
// ";", thirteen characters.
bool isStoredFrequencyReply(const Text& stored);

}  // namespace vorlin
