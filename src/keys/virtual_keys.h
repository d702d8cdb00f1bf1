#pragma once
// Windows virtual-key codes of the keys the panel answers to. The backends
// deliver every key in this form.

namespace vorlin::vk {

inline constexpr int kEnter = 13;
inline constexpr int kShift = 16;
inline constexpr int kSpace = 32;
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;
inline constexpr int k0 = 48;
inline constexpr int k9 = 57;
inline constexpr int kA = 65;
inline constexpr int kB = 66;
inline constexpr int kC = 67;
inline constexpr int kE = 69;
inline constexpr int kF = 70;
inline constexpr int kG = 71;
inline constexpr int kH = 72;
inline constexpr int kK = 75;
inline constexpr int kL = 76;
inline constexpr int kM = 77;
inline constexpr int kN = 78;
inline constexpr int kO = 79;
inline constexpr int kP = 80;
inline constexpr int kQ = 81;
inline constexpr int kR = 82;
inline constexpr int kS = 83;
inline constexpr int kT = 84;
inline constexpr int kU = 85;
inline constexpr int kV = 86;
inline constexpr int kW = 87;
inline constexpr int kX = 88;
inline constexpr int kZ = 90;
inline constexpr int kNumpad0 = 96;
inline constexpr int kNumpad9 = 105;
inline constexpr int kAdd = 107;       // keypad plus
inline constexpr int kSubtract = 109;  // keypad minus
inline constexpr int kDecimal = 110;   // keypad point
inline constexpr int kF1 = 112;
inline constexpr int kF2 = 113;
inline constexpr int kF3 = 114;
inline constexpr int kF4 = 115;
inline constexpr int kF5 = 116;
inline constexpr int kF6 = 117;
inline constexpr int kF9 = 120;
inline constexpr int kF12 = 123;
inline constexpr int kPlus = 187;          // VK_OEM_PLUS
inline constexpr int kMinus = 189;         // VK_OEM_MINUS
inline constexpr int kPeriod = 190;        // VK_OEM_PERIOD
inline constexpr int kSlash = 191;         // VK_OEM_2
inline constexpr int kOpenBracket = 219;   // VK_OEM_4, a second minus
inline constexpr int kCloseBracket = 221;  // VK_OEM_6, a second plus

inline bool isDigit(int code) {
    return code >= k0 && code <= k9;
}

}  // namespace vorlin::vk
