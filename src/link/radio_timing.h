#pragma once
// How long the radios take, from their programmer's reference (timing
// notes, the FA and BN commands, the switch emulation note), and how the
// panel's waits follow from it. Every wait on the radio is built from these.
namespace vorlin::timing {

// The panel waits for the radio by playing the silent "delay" prompt, which
// lasts this long; waits below are counted in these steps.
inline constexpr int kPauseMs = 100;

// A radio typically answers within 10 ms; the worst case is about 100 ms.
inline constexpr int kAnswerWorstMs = 100;
// What a USB serial adapter and a busy computer add to an answer's way back.
inline constexpr int kLinkMarginMs = 100;
// A command that changes band (a frequency in another band, BN, a memory
// recall) takes up to 500 ms, and the radio defers every command until the
// band change has ended: answers to queries sent meanwhile come after it.
inline constexpr int kBandChangeMs = 500;
// A front-panel switch press may need a short delay before a command that
// expects its effect; the panel reads the effect back over this long before
// it takes a press as lost.
inline constexpr int kSwitchSettleMs = 500;
// The start-up reads (squelch, blanker level, gains, power) ask again within
// this time before they take the radio's answer as missing.
inline constexpr int kStartReadMs = 1000;

}  // namespace vorlin::timing
