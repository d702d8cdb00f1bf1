#pragma once
// An 8-bit text of at most 255 characters, addressed from position 1, as the
// program's state and the radio's replies are held. Every assignment cuts at
// 255 characters; positions past the end give empty text.
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace vorlin {

class Text {
public:
    static constexpr std::size_t maxLength = 255;

    Text() = default;
    Text(const char* s) : Text(std::string_view(s)) {}
    Text(std::string_view s) : value_(s.substr(0, maxLength)) {}
    Text(const std::string& s) : Text(std::string_view(s)) {}

    Text& operator=(std::string_view s) {
        value_.assign(s.substr(0, maxLength));
        return *this;
    }
    Text& operator=(const char* s) { return *this = std::string_view(s); }
    Text& operator=(const std::string& s) { return *this = std::string_view(s); }

    Text& operator+=(std::string_view s);
    Text& operator+=(char c);

    const std::string& str() const { return value_; }
    std::string_view view() const { return value_; }
    operator std::string_view() const { return value_; }
    int length() const { return static_cast<int>(value_.size()); }
    bool empty() const { return value_.empty(); }
    void clear() { value_.clear(); }

    // Characters pos .. pos+len-1 (1-based); cut at the end of the text.
    std::string mid(int pos, int len) const;
    // Characters pos .. end (1-based).
    std::string mid(int pos) const;
    std::string left(int n) const;
    std::string right(int n) const;
    // The character at pos (1-based), or '\0' past either end.
    char at(int pos) const;
    // Position (1-based) of the first occurrence of what at or after from; 0 = not found.
    int find(std::string_view what, int from = 1) const;
    bool startsWith(std::string_view prefix) const { return value_.rfind(prefix, 0) == 0; }
    bool contains(std::string_view what) const { return find(what) > 0; }

    friend bool operator==(const Text& a, const Text& b) = default;
    friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(const Text& a, const std::string& b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const Text& t) { return out << t.str(); }

private:
    std::string value_;
};

std::string operator+(const Text& a, std::string_view b);
std::string operator+(std::string_view a, const Text& b);

// The number rule: leading blanks and tabs skipped, an optional "-", decimal
// digits, an optional "." and fraction digits, stop at the first other
// character; no digits give 0. The value is cut toward zero.
int numberOf(std::string_view text);
// The same rule, keeping the fraction.
double realNumberOf(std::string_view text);

// Decimal digits of value, zero-padded on the left to at least width digits.
std::string zeroPadded(long long value, int width);

}  // namespace vorlin
