#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_radio.h"

namespace radiosim {
namespace {

struct Step {
    const char* command;  // without ";"
    std::string answer;
};

// Runs the commands in order on a fresh radio and compares every answer.
void runSession(Model model, const char* name, const std::vector<Step>& steps) {
    SCOPED_TRACE(name);
    SimRadio radio(model);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_EQ(radio.handle(step.command), step.answer);
    }
}

std::string bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) {
        s += static_cast<char>(c);
    }
    return s;
}

TEST(SimRadio, IdentifiesEachModelWithItsOptionString) {
    struct Row {
        Model model;
        const char* om;
    } rows[] = {
        {Model::K3, "OM APXSDFfLVR--;"}, {Model::KX2, "OM APF---TBXI01;"}, {Model::KX3, "OM APF---TBXI02;"}};
    for (const auto& r : rows) {
        SimRadio radio(r.model);
        std::string om = radio.handle("OM");
        EXPECT_EQ(om, r.om);
        ASSERT_EQ(om.size(), 16u);
    }
}

TEST(SimRadio, SettingsChangeWhatTheQueriesAnswer) {
    runSession(Model::K3, "frequencies",
               {{"FA", "FA00014074000;"},
                {"FA00007100000", ""},
                {"FA", "FA00007100000;"},
                {"FB00003550000", ""},
                {"FB", "FB00003550000;"},
                {"FA123", "?;"}});
    runSession(Model::K3, "levels",
               {{"AG", "AG030;"},
                {"AG120", ""},
                {"AG", "AG120;"},
                {"KS031", ""},
                {"KS", "KS031;"},
                {"ML000", ""},
                {"ML", "ML000;"},
                {"SQ007", ""},
                {"SQ", "SQ007;"},
                {"NL0800", ""},
                {"NL", "NL0800;"},
                {"BW0050", ""},
                {"BW", "BW0050;"},
                {"PC005", ""},
                {"PC", "PC005;"},
                {"MD3", ""},
                {"MD", "MD3;"}});
    runSession(Model::KX3, "preamp and attenuator move the S-meter",
               {{"BG", "BG05;"}, {"PA1", ""}, {"BG", "BG07;"}, {"PA0", ""}, {"RA01", ""}, {"BG", "BG03;"}});
    runSession(Model::KX3, "what CAT programs send on open",
               {{"PS", "PS1;"},
                {"ID", "ID017;"},
                {"K22", ""},
                {"K2", "K22;"},
                {"K31", ""},
                {"K3", "K31;"},
                {"RVM", "RVM05.67;"},
                {"AI0", ""},
                {"AI", "AI0;"}});
    runSession(Model::K3, "nonsense", {{"ZZ", "?;"}, {"Q", "?;"}, {"MD0", "?;"}, {"SWT3x", "?;"}});
}

TEST(SimRadio, MenusAnswerTheirValueAndQuestionMarkWhenNoneIsOpen) {
    runSession(Model::K3, "tuner menu", {{"MN023", ""}, {"MP", "MP002;"}, {"MP001", ""}, {"MP", "MP001;"}});
    runSession(Model::K3, "closed menu", {{"MN021", ""}, {"MP070", ""}, {"MN255", ""}, {"MP", "?;"}});
    runSession(Model::K3, "missing entry", {{"MN199", ""}, {"MP", "?;"}, {"MP010", "?;"}});
}

TEST(SimRadio, SwitchPressesToggleTheDisplayIconsOfEachModel) {
    // Icon byte: bit 7 always, value 4 noise reduction, value 2 notch.
    auto ds = [](int icons) { return std::string("DS 1407400") + bytes({0x80, 0x80 | icons}) + ";"; };
    runSession(Model::K3, "K3", {{"DS", ds(0)}, {"SWT34", ""}, {"DS", ds(4)}, {"SWT32", ""}, {"DS", ds(6)}});
    runSession(Model::KX3, "KX3",
               {{"SWH19", ""}, {"DS", ds(4)}, {"SWH20", ""}, {"DS", ds(6)}, {"SWH19", ""}, {"DS", ds(2)}});
    runSession(Model::KX2, "KX2", {{"SWH19", ""}, {"SWH27", ""}, {"DS", ds(6)}});
    // A KX3 switch number means something else on the K3: hold 19 ends a tune there.
    runSession(Model::K3, "K3 ignores KX3 numbers", {{"SWH19", ""}, {"SWH20", ""}, {"DS", ds(0)}});
}

TEST(SimRadio, KX2NotchSwitchRunsTheAudioPeakFilterInCw) {
    auto ic = [](int third) {
        return std::string("IC") + bytes({0x80, 0x80, 0x80 | third, 0x80, 0x80}) + ";";
    };
    runSession(Model::KX2, "CW", {{"MD3", ""}, {"SWH27", ""}, {"IC", ic(32)}, {"AP0", ""}, {"IC", ic(0)}});
}

TEST(SimRadio, OffsetSwitchStepsMinusPlusSimplexInTheIconStatus) {
    auto ic = [](int fourth) {
        return std::string("IC") + bytes({0x80, 0x80, 0x80, 0x80 | fourth, 0x80}) + ";";
    };
    runSession(Model::K3, "K3",
               {{"IC", ic(0)},
                {"SWH17", ""},
                {"IC", ic(1)},
                {"SWH17", ""},
                {"IC", ic(2)},
                {"SWH17", ""},
                {"IC", ic(0)}});
    runSession(Model::KX3, "KX3", {{"SWH14", ""}, {"IC", ic(1)}, {"SWH17", ""}, {"IC", ic(1)}});
    runSession(Model::KX2, "KX2 takes both", {{"SWH18", ""}, {"SWH17", ""}, {"IC", ic(2)}});
}

TEST(SimRadio, TuneAndTransmitShowInTheInfoAnswerAndTheSwr) {
    SimRadio radio(Model::KX3);
    std::string info = radio.handle("IF");
    ASSERT_EQ(info.size(), 38u);
    EXPECT_EQ(info.substr(0, 13), "IF00014074000");
    EXPECT_EQ(info[28], '0');  // TX flag, character 29
    EXPECT_NE(info[26], '1');  // character 27, which the panel's tune key waits on
    EXPECT_EQ(radio.handle("SW"), "SW010;");

    radio.handle("SWT44");
    EXPECT_EQ(radio.handle("IF")[28], '1');
    EXPECT_EQ(radio.handle("SW"), "SW013;");
    radio.handle("SWH16");
    EXPECT_EQ(radio.handle("IF")[28], '0');

    radio.handle("TX");
    EXPECT_EQ(radio.handle("SW"), "SW013;");
    radio.handle("RX");
    EXPECT_EQ(radio.handle("SW"), "SW010;");
}

}  // namespace
}  // namespace radiosim
