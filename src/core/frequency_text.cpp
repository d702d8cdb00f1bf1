/*
 * Formats eleven-digit frequencies as text and checks the shape of "FA" and "FB" replies, with or
 * without the closing ";".
 */
#include "core/frequency_text.h"

namespace vorlin {

std::string frequencyTextOf(std::string_view elevenDigits) {
    std::string text = std::string(elevenDigits.substr(0, 5)) + "." + std::string(elevenDigits.substr(5, 6));
    // Blanks leading zeros, stopping at the point at the latest: "00014074000" becomes three
    // spaces and "14.074000".
    for (char& c : text) {
        if (c != '0') {
            break;
        }
        c = ' ';
    }
    return text;
}

bool isFrequencyReply(const Text& reply) {
    if (!reply.startsWith("FA") && !reply.startsWith("FB")) {
        return false;
    }
    // Positions count from 1, so the eleven digits follow the two letters at 3 to 13.
    for (int pos = 3; pos <= 13; ++pos) {
        if (reply.at(pos) < '0' || reply.at(pos) > '9') {
            return false;
        }
    }
    return reply.at(14) == ';';
}

bool isStoredFrequencyReply(const Text& stored) {
    return stored.length() == 13 && isFrequencyReply(Text(stored.str() + ";"));
}

}  // namespace vorlin
