/*
 * Picks complete answers out of a raw radio read. The two fixed-length lookups share one backward
 * scan and differ only in whether the value must be all digits; the frame lookup walks forward
 * from ";" to ";" instead, because its length is not known. Nothing is kept between calls.
 */
#include "core/answers.h"

#include <algorithm>

namespace vorlin {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The last answer wins: when the radio has answered twice, the later value is
// the one it holds now.
std::optional<std::string> lastAnswer(std::string_view reply, std::string_view letters, int length,
                                      bool digitsOnly) {
    if (letters.empty() || length < 0) {
        return std::nullopt;
    }
    const std::size_t size = letters.size() + static_cast<std::size_t>(length) + 1;
    if (reply.size() < size) {
        return std::nullopt;
    }
    // Starts one past the last offset where a whole answer fits, since the decrement runs before
    // the body; offset 0 is still tried. For "AG120;" with size 6, at starts at 1 and the body
    // sees 0.
    for (std::size_t at = reply.size() - size + 1; at-- > 0;) {
        const std::string_view answer = reply.substr(at, size);
        if (answer.substr(0, letters.size()) != letters || answer.back() != ';') {
            continue;
        }
        const std::string_view value = answer.substr(letters.size(), static_cast<std::size_t>(length));
        if (digitsOnly && !std::all_of(value.begin(), value.end(), isDigit)) {
            continue;
        }
        return std::string(value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> lastFrame(std::string_view reply, std::string_view letters) {
    std::optional<std::string> found;
    std::size_t start = 0;
    while (start < reply.size()) {
        const std::size_t end = reply.find(';', start);
        // A tail without its ";" is dropped, so an earlier complete frame still counts.
        if (end == std::string_view::npos) {
            break;
        }
        const std::string_view frame = reply.substr(start, end - start + 1);
        if (!letters.empty() && frame.substr(0, letters.size()) == letters) {
            found = std::string(frame);
        }
        start = end + 1;
    }
    return found;
}

std::optional<std::string> answerDigits(std::string_view reply, std::string_view letters, int digits) {
    return lastAnswer(reply, letters, digits, true);
}

std::optional<std::string> answerBytes(std::string_view reply, std::string_view letters, int length) {
    return lastAnswer(reply, letters, length, false);
}

}  // namespace vorlin
