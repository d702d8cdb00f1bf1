#include "keys/band_keys.h"

#include <string>

#include "controls/recall.h"
#include "controls/repeater.h"
#include "keys/virtual_keys.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "link/radio_models.h"
#include "memory/band_memory.h"
#include "speech/speech.h"
#include "speech/spoken_values.h"

namespace vorlin {

namespace {

bool isEmptyChannel(const Text& record) {
    return record.at(1) == '9';
}

}  // namespace

void bandKey(PanelState& s) {
    s.inputMode = InputMode::Band;
    bandOfFrequency(s);
    playPrompt(s, "band");
    storeBandRecord(s);
    speakBand(s);
    if (s.splitState > 0) {
        playPrompt(s, "split");
        playPrompt(s, "off");
        s.splitState = 0;
        sendSplitOff(s);
    }
}

void bandMinusKey(PanelState& s) {
    storeBandRecord(s);
    if (modelOf(s).highestBand < kBand6m) {
        playPrompt(s, "invalid");
        s.inputMode = InputMode::Idle;
        return;
    }
    s.bandIndex = kBand6m;
    recallBandRecord(s);
    s.inputMode = InputMode::Idle;
}

void bandXKey(PanelState& s) {
    s.bandIndex = kBand6m;
    recallBandRecord(s);
}

void bandUKey(PanelState& s) {
    s.inputMode = InputMode::Idle;
    playPrompt(s, "band");
    s.bandIndex = kGeneralBand;
    recallBandRecord(s);
}

bool splitKey(PanelState& s) {
    s.inputMode = InputMode::Idle;
    // VFO B takes VFO A's frequency in the band's record, so that F in
    // Extended can still tell VFO A while split is on. A frequency outside
    // the bands has no record to update.
    Text* record = bandRecord(s, s.bandIndex);
    if (record != nullptr) {
        *record = record->left(14) + "B" + record->mid(4, 11) + (s.preampOn == 1 ? "1" : "0");
    }
    if (s.splitState == 0) {
        if (s.modeCode == kModeFmNarrow) {
            if (s.bandIndex < kBand10m) {
                playPrompt(s, "split");
                playPrompt(s, "invalid");
                return false;
            }
            setRepeaterOffset(s);
            if (s.repeaterState == 0 && record != nullptr) {
                sendCommand(s, "F" + record->mid(3, 12));
            }
            return false;
        }
        s.splitState = 1;
    } else {
        s.splitState = 0;
    }
    if (s.splitState == 1) {
        // VFO B takes the present frequency first: with VFO B on another
        // band the radio refuses split ("split N/A"). Then split is on only
        // when the radio's IF shows it (character 33); "split" itself is
        // spoken with the next VFO B reply.
        sendCommand(s, "FB" + s.lastFrequencyReply.mid(3, 11));
        sendCommand(s, radio::kTransmitOnVfoB);
        const auto info = askRadio(s, radio::kInfoQuery, radio::kInfoLength, AnswerValue::Bytes);
        if (!info || info->at(radio::kInfoSplitFlag) != '1') {
            // Not shown (or not known): the radio is told to leave split,
            // so that what it does matches what the operator hears.
            s.splitState = 0;
            sendSplitOff(s);
            playPrompt(s, "split");
            playPrompt(s, info ? "invalid" : "noread");
            return false;
        }
        // VFO B already has the frequency the key would resend.
        s.skipNextCommand = 1;
    } else {
        sendSplitOff(s);
        // The frequency this key resends next would go to VFO A: drop it.
        s.skipNextCommand = 1;
        playPrompt(s, "split");
        playPrompt(s, "off");
    }
    return true;
}

void channelStoreKey(PanelState& s) {
    s.channelAction = 1;
    playPrompt(s, "sch");
}

void channelRecallKey(PanelState& s) {
    s.channelAction = 2;
    playPrompt(s, "gch");
}

void nextChannelKey(PanelState& s) {
    bool found = false;
    for (int tries = 0; tries < 11 && !found; ++tries) {
        s.channelCursor = (s.channelCursor + 1) % 10;
        const Text* channel = channelRecord(s, s.channelCursor);
        found = channel != nullptr && !isEmptyChannel(*channel);
    }
    if (!found) {
        return;
    }
    s.keyCode = vk::k0 + s.channelCursor;
    playPrompt(s, "channel");
    s.channelAction = 2;
    handleDigitKey(s);
}

}  // namespace vorlin
