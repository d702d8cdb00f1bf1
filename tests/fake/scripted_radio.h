#pragma once
// A radio on a fake serial port that answers queries from a table: each
// command as written (";" included) maps to the answer the radio sends back.
// A command with a queue of answers gives them one per query, then the table's.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/panel_state.h"
#include "fake/fake_platform.h"

namespace vorlin::testing {

struct ScriptedRadio {
    std::map<std::string, std::string> answers;
    std::map<std::string, std::deque<std::string>> queued;
    bool silent = false;  // answers nothing at all
    // The power the radio took: a "PCnnn;" setting is kept, cut to
    // powerTop, and "PC;" answers it (unless the tables answer "PC;").
    int power = 5;
    int powerTop = 12;

    // Installs the radio as the far side of port n of the fake.
    void attach(FakePlatform& fake, int n = 1);
    std::string answer(const std::string& written);

    // Answers of the three models to the start-up read-out, the polls and
    // the common queries.
    static ScriptedRadio k3();
    static ScriptedRadio kx2();
    static ScriptedRadio kx3();

    // A "DS" answer whose icon byte (bit 7 always set) carries these flags:
    // 4 noise reduction, 2 notch.
    static std::string display(int iconFlags);
    // An "IC" answer whose fourth status byte carries these offset bits
    // (1 "-", 2 "+").
    static std::string iconStatus(int offsetBits);
};

// The panel's radio port (COM1 at 38400 baud, open) with the radio on its far side.
inline void connectRadio(FakePlatform& fake, PanelState& s, ScriptedRadio& radio) {
    fake.port(1);
    s.radioPort = 1;
    fake.comOpen(1, 38400);
    radio.attach(fake, 1);
}

}  // namespace vorlin::testing
