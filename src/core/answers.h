#pragma once
// The radio answers a query with the query's two letters, a value that always
// has the same length for that answer, and ";" ("AG120;", "NL0500;"). One read
// may hold several answers, the rest of an earlier one, noise, or only the
// first bytes of an answer whose rest has not arrived. A value is taken only
// from a complete answer; anything less counts as no answer. Shared by the
// panel and the port finder.
#include <optional>
#include <string>
#include <string_view>

namespace vorlin {

// The value of the last complete answer in reply that begins with letters and
// carries exactly digits decimal digits before its ";". Nothing when reply
// holds no such answer: none at all, one cut off, or one with other characters.
std::optional<std::string> answerDigits(std::string_view reply, std::string_view letters, int digits);

// The same for answers whose value is length bytes of any kind (the status
// bytes of "IC", the display and icon bytes of "DS").
std::optional<std::string> answerBytes(std::string_view reply, std::string_view letters, int length);

// The last complete frame of reply that begins with letters, from its first
// letter to its ";" included ("MP012;"), where a frame begins at the start of
// the read or right after a ";". For answers of no fixed length, read among
// frames the radio may have sent unasked.
std::optional<std::string> lastFrame(std::string_view reply, std::string_view letters);

}  // namespace vorlin
