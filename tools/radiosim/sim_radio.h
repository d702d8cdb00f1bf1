#pragma once
// The radio side of the simulator: the state of an Elecraft K3, KX2 or KX3
// and its answers to CAT commands. No I/O here; radiosim.cpp feeds it one
// command at a time (without its ";") and writes back what it returns.
#include <map>
#include <string>

namespace radiosim {

enum class Model { K3, KX2, KX3 };

// Parses "k3", "kx2", "kx3" (any case); returns false for anything else.
bool parseModel(const std::string& text, Model& model);
const char* modelName(Model model);

struct RadioState {
    long vfoA = 14074000;
    long vfoB = 14074000;
    int mode = 2;                      // MD: 1 LSB, 2 USB, 3 CW, 4 FM, 5 AM, 6 DATA, 7 CW-R, 9 DATA-R
    int preamp = 0;                    // PA
    int attenuator = 0;                // RA
    int noiseBlanker = 0;              // NB
    int nbLevelDsp = 5;                // NL, first pair
    int nbLevelIf = 0;                 // NL, second pair
    int noiseReduction = 0;            // DS icon, switched by its front-panel switch
    int notch = 0;                     // DS icon, switched by its front-panel switch
    int apf = 0;                       // AP, IC third byte
    int power = 10;                    // PC, watts
    int afGain = 30;                   // AG
    int rfGain = 250;                  // RG
    int squelch = 0;                   // SQ
    int keyerSpeed = 25;               // KS
    int monitorLevel = 25;             // ML
    int bandwidth = 240;               // BW, tens of hertz
    int txVfo = 0;                     // FT
    int rxVfo = 0;                     // FR
    bool transmitting = false;         // TX / RX
    bool tuning = false;               // tune switch
    int swr = 13;                      // SW reading while transmitting, SWR x 10
    int sMeter = 5;                    // BG reading with preamp and attenuator off
    int offset = 0;                    // repeater offset: 0 simplex, 1 minus, 2 plus
    std::string offsetText = "+0100";  // RO
    int autoInfo = 0;                  // AI
    int extendedK2 = 0;                // K2
    int extendedK3 = 0;                // K3
    int selectedMenu = 255;            // MN; 255 = no menu open
    std::map<int, int> menus;          // MP values by menu number
    int dbSelector = 0;                // DB
};

class SimRadio {
public:
    explicit SimRadio(Model model);

    Model model() const { return model_; }
    RadioState& state() { return state_; }
    const RadioState& state() const { return state_; }

    // One command without its ";". Returns the bytes the radio sends back
    // (empty for settings), "?;" for a command it does not understand.
    std::string handle(const std::string& command);

private:
    std::string query(const std::string& command);
    bool set(const std::string& command);
    bool pressSwitch(bool hold, int number);
    std::string infoAnswer() const;
    std::string displayAnswer() const;
    std::string iconAnswer() const;

    Model model_;
    RadioState state_;
};

}  // namespace radiosim
