/*
 * Appends to, slices and searches the bounded text, and converts between text and numbers. Callers
 * count positions from 1 and each access subtracts 1 for the std::string underneath, which leaves
 * 0 free to mean not found. Positions outside the text give empty results rather than exceptions.
 * numberOf builds on realNumberOf, so both parse alike.
 */
#include "core/text.h"

#include <cstdio>

namespace vorlin {

Text& Text::operator+=(std::string_view s) {
    // The subtraction cannot wrap, because constructors, assignments and appends all keep value_
    // within maxLength. With 250 characters held, room is 5 and the rest of s is dropped.
    const std::size_t room = maxLength - value_.size();
    value_.append(s.substr(0, room));
    return *this;
}

Text& Text::operator+=(char c) {
    if (value_.size() < maxLength) {
        value_.push_back(c);
    }
    return *this;
}

std::string Text::mid(int pos, int len) const {
    if (pos < 1 || len <= 0 || pos > length()) {
        return {};
    }
    return value_.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(len));
}

std::string Text::mid(int pos) const {
    // A start before the text is moved to 1 here, while the two-argument form returns empty text
    // for it.
    if (pos < 1) {
        pos = 1;
    }
    if (pos > length()) {
        return {};
    }
    return value_.substr(static_cast<std::size_t>(pos - 1));
}

std::string Text::left(int n) const {
    if (n <= 0) {
        return {};
    }
    return value_.substr(0, static_cast<std::size_t>(n));
}

std::string Text::right(int n) const {
    if (n <= 0) {
        return {};
    }
    if (n >= length()) {
        return value_;
    }
    return value_.substr(value_.size() - static_cast<std::size_t>(n));
}

char Text::at(int pos) const {
    if (pos < 1 || pos > length()) {
        return '\0';
    }
    return value_[static_cast<std::size_t>(pos - 1)];
}

int Text::find(std::string_view what, int from) const {
    if (from < 1) {
        from = 1;
    }
    if (from > length() + 1) {
        return 0;
    }
    const auto p = value_.find(what, static_cast<std::size_t>(from - 1));
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string operator+(const Text& a, std::string_view b) {
    std::string r(a.view());
    r.append(b);
    return r;
}

std::string operator+(std::string_view a, const Text& b) {
    std::string r(a);
    r.append(b.view());
    return r;
}

double realNumberOf(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    double value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value += (text[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
    }
    return negative ? -value : value;
}

int numberOf(std::string_view text) {
    const double v = realNumberOf(text);
    // Clamped first, because converting a double outside the range of int is undefined. The cast
    // then cuts toward zero, so "-12.9" gives -12.
    if (v > 2147483647.0) {
        return 2147483647;
    }
    if (v < -2147483648.0) {
        return -2147483647 - 1;
    }
    return static_cast<int>(v);
}

std::string zeroPadded(long long value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // width counts digits only, since the sign goes on afterwards: -5 at width 3 gives "-005".
    while (static_cast<int>(digits.size()) < width) {
        digits.insert(digits.begin(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

}  // namespace vorlin
