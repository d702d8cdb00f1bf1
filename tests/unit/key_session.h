#pragma once
// A panel connected to a scripted radio, as the status display leaves it
// once a frequency reply has been shown, driven by keys through the main
// window's handler. Shared by the keyboard tests.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/panel_state.h"
#include "fake/fake_platform.h"
#include "fake/scripted_radio.h"
#include "keys/virtual_keys.h"
#include "memory/band_memory.h"
#include "panel/window_messages.h"

namespace vorlin::testing {

struct Panel {
    FakePlatform fake;
    PanelState s{fake};
    ScriptedRadio radio;

    explicit Panel(ScriptedRadio r = ScriptedRadio::k3(), int model = kModelK3) : radio(std::move(r)) {
        fake.port(1);
        s.radioPort = 1;
        fake.comOpen(1, 38400);
        fake.comReadReturnsAtOnce(1);
        radio.attach(fake, 1);
        for (int band = 1; band <= 12; ++band) {
            s.bandRecords[band] = defaultBandRecord(band);
        }
        for (auto& channel : s.channelRecords) {
            channel = "9";
        }
        s.modeCommands = {"", "MD1", "MD2", "MD3", "MD4", "MD5"};
        s.radioModel = model;
        s.connected = 1;
        s.running = 1;
        s.powerLevel = 10;
        showing(7100000, kModeLsb);
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The state a shown VFO A reply leaves: frequency, texts, band.
    void showing(int hz, int mode) {
        const std::string digits = zeroPadded(hz, 11);
        s.frequencyHz = hz;
        s.modeCode = mode;
        s.vfoAText = "FA" + digits;
        s.vfoBText = "FA" + digits;
        s.lastFrequencyReply = "FA" + digits;
        std::string text = digits.substr(0, 5) + "." + digits.substr(5, 6);
        for (char& c : text) {
            if (c != '0') {
                break;
            }
            c = ' ';
        }
        s.frequencyText = text;
        bandOfFrequency(s);
    }

    void down(int key) { handleMainWindowMessage(s, kWmKeyDown, key); }
    void up(int key) { handleMainWindowMessage(s, kWmKeyUp, key); }
    // Each key pressed and released, in order.
    void press(std::initializer_list<int> keys) {
        for (int key : keys) {
            down(key);
            up(key);
        }
    }
    // Writes to the radio ("> FA00007100000;") and prompts ("say point") in order.
    std::vector<std::string> session() const { return fake.session(1); }
    // What happens from here on.
    void clear() { fake.clearJournal(); }
    // Commands written to the radio, in order.
    std::vector<std::string> sent() const {
        std::vector<std::string> r;
        for (const auto& line : session()) {
            if (line.rfind("> ", 0) == 0) {
                r.push_back(line.substr(2));
            }
        }
        return r;
    }
    std::vector<std::string> said() const { return fake.said(); }
};

using Lines = std::vector<std::string>;

}  // namespace vorlin::testing
