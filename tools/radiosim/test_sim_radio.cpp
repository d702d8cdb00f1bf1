/*
 * Drives SimRadio directly, without a serial line or a real clock, and checks its answers,
 * auto-info frames, log notes and event times. A typical test is a table: a row names a model, a
 * list of steps and what they should leave behind. run() feeds the steps to a fresh radio,
 * compares the immediate answers, and hands back the radio with its clock, so that the test can
 * then look at frames, notes, the carrier or the next event. Time moves only by the milliseconds a
 * test asks for, counted from kStart, so a due time can be checked one millisecond before it and
 * again exactly on it. The take...() calls empty what they return, so each check sees just what
 * gathered since the one before.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim_radio.h"

namespace radiosim {

// gtest prints a failed comparison of Sent with this.
void PrintTo(const Sent& sent, std::ostream* out) {
    *out << (sent.unasked ? "unasked " : "answer ") << '"' << sent.bytes << '"';
}

namespace {

using std::chrono::milliseconds;

// One command and the radio's answer to it, or (command null) a pause in
// which the radio's own time passes without a command.
struct Step {
    // A null pointer here is what marks a pause. The step does not own the text, so it has to
    // outlive the run; string literals do.
    const char* command;  // without ";"
    // Compared with what handle() itself returns. A setting gives an empty string, and so does any
    // command that has to wait for a band change: its real answer is then looked for in
    // takeOutput().
    std::string answer;
    // Read only for a pause. A step with a command takes no time, so several commands in a row
    // arrive at the same instant.
    int waitMs = 0;
};

// Builds the null-command form of Step. The milliseconds count from the step before, not from the
// start of the session: pause(500) followed by pause(299) ends at 799 ms.
Step pause(int ms) {
    return {nullptr, {}, ms};
}

// The clock's zero point, which is also SimRadio's default start. Expected event times are written
// as kStart plus a number of milliseconds.
const TimePoint kStart{};

// A radio and its clock after a session of steps.
struct Session {
    // Handed back still live, so a test can go on sending commands, moving the time or reading
    // notes after the listed steps.
    SimRadio radio;
    // The time of the last step. It does not follow a tick() that a test makes by itself, so such
    // a test has to add its own milliseconds to it.
    TimePoint now;
};

// Runs the steps in order on a fresh radio and compares every answer.
Session run(Model model, const char* name, const std::vector<Step>& steps, const RadioSetup& setup = {}) {
    // The comparison below is one source line shared by all rows, so a failure is only traceable
    // through this name and the command added to it in the loop.
    SCOPED_TRACE(name);
    // Radio and session clock start at the same instant, which makes the sum of the pauses the
    // radio's own elapsed time.
    Session s{SimRadio(model, setup, kStart), kStart};
    for (const auto& step : steps) {
        if (step.command == nullptr) {
            // One tick may span several events, and the radio must run each of them at its own due
            // time: a pause of 300 ms with a knob step of 100 ms has to give three steps, not one.
            s.now += milliseconds(step.waitMs);
            s.radio.tick(s.now);
            // Leaves before the command is used, since building a string from the null pointer
            // would be undefined behaviour.
            continue;
        }
        SCOPED_TRACE(step.command);
        // An EXPECT lets the session run on after a wrong answer, so later answers are reported
        // too. An ASSERT would not compile here, as it returns without a value from a function
        // that has to return a Session.
        EXPECT_EQ(s.radio.handle(step.command, s.now), step.answer);
    }
    return s;
}

// Turns character codes into a string one by one. The icon bytes lie at 0x80 and above, outside
// ASCII, so they are written as numbers and cast to char.
std::string bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) {
        s += static_cast<char>(c);
    }
    return s;
}

// DS with VFO A at 14.074 MHz: icon byte, second icon byte.
std::string ds(int icons, int extra) {
    // The top bit is set in both icon bytes whatever else they show: ds(0, 0x14) ends in 0x80,
    // 0x94 and ";". The digits are fixed, 14074000 Hz in tens of hertz after a blank, so a row
    // that uses this must leave VFO A at its power-up frequency.
    return "DS 1407400" + bytes({0x80 | icons, 0x80 | extra}) + ";";
}

// IC with the third (CW/data) and fourth (voice) bytes given.
std::string ic(int third, int fourth) {
    // Five bytes, each with its top bit set. The first, second and fifth are expected with nothing
    // else in them, so a check with this also fails when a switch disturbs one of those. ic(0, 2)
    // stands for the "+" repeater offset, ic(0x20, 0) for the audio peak filter.
    return "IC" + bytes({0x80, 0x80, 0x80 | third, 0x80 | fourth, 0x80}) + ";";
}

// The first two places of the OM answer follow the setup, "A" for a tuner and "P" for an
// amplifier, with "-" where one is not fitted. The rest follows the model; the KX2 and KX3 differ
// only in the closing 01 and 02.
TEST(SimRadio, IdentifiesEachModelWithItsOptionString) {
    struct Row {
        Model model;
        bool tuner;
        bool amplifier;
        const char* om;
    } rows[] = {{Model::K3, true, true, "OM APXSDFfLVR--;"},   {Model::KX2, true, true, "OM APF---TBXI01;"},
                {Model::KX3, true, true, "OM APF---TBXI02;"},  {Model::K3, false, true, "OM -PXSDFfLVR--;"},
                {Model::KX2, false, true, "OM -PF---TBXI01;"}, {Model::KX3, false, true, "OM -PF---TBXI02;"},
                {Model::K3, true, false, "OM A-XSDFfLVR--;"},  {Model::KX2, true, false, "OM A-F---TBXI01;"},
                {Model::KX3, false, false, "OM --F---TBXI02;"}};
    for (const auto& r : rows) {
        RadioSetup setup;
        setup.tunerFitted = r.tuner;
        setup.amplifierFitted = r.amplifier;
        // Built without run(), as there is a single query and no time passes. The one-argument
        // handle() then works at the radio's start time.
        SimRadio radio(r.model, setup);
        EXPECT_EQ(radio.handle("OM"), r.om);
    }
}

// A setting answers nothing, so it is proved by the query after it. Each run() starts from a radio
// at its power-up values, so no block depends on the one before.
TEST(SimRadio, SettingsChangeWhatTheQueriesAnswer) {
    // A frequency takes eleven digits, which is why FA123 is refused. Commands are taken in either
    // case, but the answer comes in capitals.
    run(Model::K3, "frequencies",
        {{"FA", "FA00014074000;"},
         {"FA00007100000", ""},
         {"FA", "FA00007100000;"},
         {"FB00003550000", ""},
         {"FB", "FB00003550000;"},
         {"fa00007125000", ""},
         {"fa", "FA00007125000;"},
         {"FA123", "?;"}});
    run(Model::K3, "levels",
        {{"AG120", ""},
         {"AG", "AG120;"},
         {"KS031", ""},
         {"KS", "KS031;"},
         {"ML000", ""},
         {"ML", "ML000;"},
         {"SQ007", ""},
         {"SQ", "SQ007;"},
         {"BW0050", ""},
         {"BW", "BW0050;"},
         {"PC005", ""},
         {"PC", "PC005;"}});
    // These values are refused even though the setup is the default one, which clamps: the
    // over-range choice covers PC, SQ, AG and RG, not KS or MD. After KS051 and KS007 the speed is
    // still the power-up 25.
    run(Model::K3, "values outside the documented ranges are refused",
        {{"KS051", "?;"}, {"KS007", "?;"}, {"KS", "KS025;"}, {"MD8", "?;"}, {"MD0", "?;"}, {"MD", "MD2;"}});
    // A refusal is all or nothing. NL2200 fails on its first pair and NL0022 on its second, and in
    // neither case is the pair that was in range taken over: the answer stays at 7 and 21.
    run(Model::K3, "NL keeps both pairs, each 00-21",
        {{"NL0800", ""},
         {"NL", "NL0800;"},
         {"NL0721", ""},
         {"NL", "NL0721;"},
         {"NL2200", "?;"},
         {"NL0022", "?;"},
         {"NL", "NL0721;"}});
    // The power-up reading of 5 rises by 2 with the preamp and falls by 2 with the attenuator. PA0
    // comes before RA01, so that the 3 is the attenuator's effect alone and not a sum of both.
    run(Model::KX3, "preamp and attenuator move the S-meter",
        {{"BG", "BG05;"}, {"PA1", ""}, {"BG", "BG07;"}, {"PA0", ""}, {"RA01", ""}, {"BG", "BG03;"}});
    // The suffix belongs to the K3: "R" in receive here, "T" while a carrier is on. The KX3
    // answers the bare number.
    run(Model::K3, "the K3's bargraph tells receive from transmit", {{"BG", "BG05R;"}});
    // K22 and K31 are settings, the commands K2 and K3 with one digit after them, so they are
    // answered with nothing. The bare K2 and K3 ask for the level and get the same text back with
    // a ";".
    run(Model::KX3, "what CAT programs send on open",
        {{"PS", "PS1;"},
         {"ID", "ID017;"},
         {"K22", ""},
         {"K2", "K22;"},
         {"K31", ""},
         {"K3", "K31;"},
         {"RVM", "RVM05.67;"},
         {"AI0", ""},
         {"AI", "AI0;"}});
    // A switch number has exactly two digits: a letter in it or a third digit makes the command
    // unknown, not a press of some other switch.
    run(Model::K3, "nonsense", {{"ZZ", "?;"}, {"Q", "?;"}, {"SWT3x", "?;"}, {"SWT123", "?;"}});
}

// MD9 closes the sequence on each model, to show that a refused MD4 leaves the radio able to take
// the next mode.
TEST(SimRadio, ModesAreTheModelsOwn) {
    // The KX2 has no FM; DATA-REV is 9 and there is no mode 8.
    struct Row {
        Model model;
        const char* fm;
        // The answer to MD after MD4 was tried. Where MD4 is refused, the power-up mode 2 has to
        // be still there.
        const char* after;
    } rows[] = {{Model::K3, "", "MD4;"}, {Model::KX3, "", "MD4;"}, {Model::KX2, "?;", "MD2;"}};
    for (const auto& r : rows) {
        run(r.model, modelName(r.model), {{"MD4", r.fm}, {"MD", r.after}, {"MD9", ""}, {"MD", "MD9;"}});
    }
}

// The offset is a sign and exactly four digits. A blank counts as plus, so "RO 0100" reads back as
// +0100, while three digits or another character in the sign's place are refused. RC then brings
// the +0100 back to zero.
TEST(SimRadio, RoSetsTheRitXitOffsetInHertz) {
    run(Model::KX3, "RO",
        {{"RO", "RO+0000;"},
         {"RO-0250", ""},
         {"RO", "RO-0250;"},
         {"RO 0100", ""},
         {"RO", "RO+0100;"},
         {"RO+100", "?;"},
         {"RO*0100", "?;"},
         {"RC", ""},
         {"RO", "RO+0000;"}});
}

// Names the IF field a character (counted from 1) belongs to.
const char* infoField(size_t position) {
    // Each entry gives the last position of its field, and a field starts right after the one
    // before it. The entries must stay in ascending order, as the search below takes the first
    // that fits.
    struct Field {
        size_t last;
        const char* name;
    } fields[] = {{2, "IF"},         {13, "frequency"},
                  {18, "blanks"},    {23, "RIT/XIT offset"},
                  {24, "RIT"},       {25, "XIT"},
                  {26, "blank"},     {28, "00"},
                  {29, "TX"},        {30, "mode"},
                  {31, "VFO"},       {32, "scan"},
                  {33, "split"},     {34, "band change"},
                  {35, "data mode"}, {36, "1"},
                  {37, "blank"},     {38, ";"}};
    // For position 20 the limits 2, 13 and 18 are too small and 23 is the first that reaches it,
    // so the answer is the RIT/XIT offset.
    for (const auto& f : fields) {
        if (position <= f.last) {
            return f.name;
        }
    }
    // The caller has already asserted a length of 38, and the table reaches to 38, so this serves
    // positions beyond that length.
    return "past the end";
}

// IF puts many states into one fixed-width answer, so a field one character too long would shift
// the rest. The rows therefore change several fields at once and compare the whole text.
TEST(SimRadio, InfoAnswerHasEveryFieldInItsDocumentedPlace) {
    struct Row {
        const char* name;
        Model model;
        std::vector<Step> steps;
        // Worked example, the CW row: after the frequency and five blanks come -0250, RIT 1, XIT
        // 0, a blank, 00, TX 1, mode 3, VFO 0, scan 0, split 1, band change 0, data mode 0, then
        // 1, a blank and ";".
        const char* info;
    } rows[] = {
        {"power-up", Model::K3, {}, "IF00014074000     +000000 0002000001 ;"},
        {"transmitting in CW, split, RIT -250 Hz",
         Model::K3,
         {{"FA00007100000", ""}, {"RO-0250", ""}, {"RT1", ""}, {"MD3", ""}, {"FT1", ""}, {"TX", ""}},
         "IF00007100000     -025010 0013001001 ;"},
        {"TUNE in DATA with K31, AFSK A, XIT +100 Hz",
         Model::KX3,
         {{"K31", ""}, {"MD6", ""}, {"DT1", ""}, {"RO+0100", ""}, {"XT1", ""}, {"SWH16", ""}},
         "IF00014074000     +010001 0016000011 ;"},
        {"the data sub-mode needs K31",
         Model::KX3,
         {{"MD6", ""}, {"DT1", ""}},
         "IF00014074000     +000000 0006000001 ;"},
        {"an ATU tune", Model::KX2, {{"SWT20", ""}}, "IF00014074000     +000000 0012000001 ;"},
        {"split ended by FR0",
         Model::K3,
         {{"FT1", ""}, {"FR0", ""}},
         "IF00014074000     +000000 0002000001 ;"},
        {"split entered by FT1", Model::KX2, {{"FT1", ""}}, "IF00014074000     +000000 0002001001 ;"},
        {"split ended by FT0",
         Model::KX3,
         {{"FT1", ""}, {"FT0", ""}},
         "IF00014074000     +000000 0002000001 ;"},
        {"no split from FT1 with VFO B on another band",
         Model::K3,
         {{"FB00007100000", ""}, {"FT1", ""}},
         "IF00014074000     +000000 0002000001 ;"},
    };
    for (const auto& r : rows) {
        // No time passes after the last step, so in the rows with a carrier it is still on when IF
        // is asked. That includes the ATU tune, which would otherwise have ended by itself.
        Session s = run(r.model, r.name, r.steps);
        const std::string info = s.radio.handle("IF", s.now);
        const std::string expected = r.info;
        // Checks the row itself: a miscounted expectation fails here, under its own name, and not
        // as a string of wrong fields.
        ASSERT_EQ(expected.size(), 38u) << r.name;
        // Must stop the test, since the loop below indexes both strings up to this length.
        ASSERT_EQ(info.size(), 38u) << r.name;
        for (size_t i = 0; i < expected.size(); ++i) {
            // Comparing character by character lets the failure name the field, which two nearly
            // equal strings of 38 characters would not show.
            EXPECT_EQ(info[i], expected[i])
                << r.name << ": character " << i + 1 << " (" << infoField(i + 1) << ")";
        }
    }
}

// Switch 16 is XMIT on a tap and TUNE on a hold, but with a carrier on it ends that carrier and
// does not start another: a hold or a tap ends TUNE, a tap ends an ATU tune. TUNE has no time
// limit, hence the row that waits a minute and still finds it on.
TEST(SimRadio, CarriersGoIntoTheJournalWithWhatStartedAndEndedThem) {
    struct Row {
        const char* name;
        Model model;
        std::vector<Step> steps;
        // The complete journal in order. A carrier that was not keyed leaves no line at all, which
        // is what the empty lists check.
        std::vector<std::string> notes;
    } rows[] = {
        {"TUNE ended by RX",
         Model::K3,
         {{"SWH16", ""}, {"TQ", "TQ1;"}, {"RX", ""}, {"TQ", "TQ0;"}},
         {"carrier on: TUNE, started by SWH16;", "carrier off: TUNE, ended by RX;"}},
        {"TUNE ended by a second hold of TUNE",
         Model::KX3,
         {{"SWH16", ""}, {"SWH16", ""}, {"TQ", "TQ0;"}},
         {"carrier on: TUNE, started by SWH16;", "carrier off: TUNE, ended by SWH16;"}},
        {"TUNE ended by a tap of XMIT",
         Model::KX2,
         {{"SWH16", ""}, {"SWT16", ""}, {"TQ", "TQ0;"}},
         {"carrier on: TUNE, started by SWH16;", "carrier off: TUNE, ended by SWT16;"}},
        {"TUNE does not end by itself",
         Model::K3,
         {{"SWH16", ""}, pause(60000), {"TQ", "TQ1;"}},
         {"carrier on: TUNE, started by SWH16;"}},
        {"TX ended by RX",
         Model::K3,
         {{"TX", ""}, {"TQ", "TQ1;"}, {"RX", ""}},
         {"carrier on: TX, started by TX;", "carrier off: TX, ended by RX;"}},
        {"XMIT keys and unkeys",
         Model::KX3,
         {{"SWT16", ""}, {"TQ", "TQ1;"}, {"SWT16", ""}, {"TQ", "TQ0;"}},
         {"carrier on: TX, started by SWT16;", "carrier off: TX, ended by SWT16;"}},
        {"TX is ignored in FSK D", Model::K3, {{"MD6", ""}, {"DT2", ""}, {"TX", ""}, {"TQ", "TQ0;"}}, {}},
        {"RX in receive changes nothing", Model::K3, {{"RX", ""}}, {}},
        {"an ATU tune ended by RX",
         Model::KX3,
         {{"SWT44", ""}, pause(500), {"RX", ""}, {"TQ", "TQ0;"}},
         {"carrier on: ATU, started by SWT44;", "carrier off: ATU, ended by RX;"}},
        {"an ATU tune ended by XMIT",
         Model::K3,
         {{"SWT19", ""}, {"SWT16", ""}, {"TQ", "TQ0;"}},
         {"carrier on: ATU, started by SWT19;", "carrier off: ATU, ended by SWT16;"}},
    };
    for (const auto& r : rows) {
        Session s = run(r.model, r.name, r.steps);
        // Compares the whole list, so an extra note fails as much as a missing one.
        EXPECT_EQ(s.radio.takeNotes(), r.notes) << r.name;
    }
}

// Each model has its tuner tap on another switch, but the tune runs the same 1500 ms by default
// and ends without a command.
TEST(SimRadio, AnAtuTuneStopsByItselfOnEachModel) {
    struct Row {
        Model model;
        const char* tap;
    } rows[] = {{Model::K3, "SWT19"}, {Model::KX3, "SWT44"}, {Model::KX2, "SWT20"}};
    for (const auto& r : rows) {
        // The pause stops at 1499 ms, the last millisecond at which the carrier must still be on.
        // SW already gives the transmitting SWR, 13 for 1.3.
        Session s =
            run(r.model, r.tap, {{r.tap, ""}, {"TQ", "TQ1;"}, {"SW", "SW013;"}, pause(1499), {"TQ", "TQ1;"}});
        // radiosim sleeps until then, with no command to wake it.
        EXPECT_EQ(s.radio.nextEvent(), kStart + milliseconds(1500));
        // Due times are inclusive: an event due at 1500 ms happens in a tick to 1500 ms, not in
        // the first one after it.
        s.radio.tick(kStart + milliseconds(1500));
        EXPECT_EQ(s.radio.carrier(), Carrier::None);
        // With the carrier gone nothing else may remain scheduled, or the loop that sleeps until
        // the next event would wake for nothing.
        EXPECT_EQ(s.radio.nextEvent(), std::nullopt);
        // A carrier that ran out has no command to name, so its note ends without the ";" that
        // follows a command's text.
        const std::vector<std::string> notes{std::string("carrier on: ATU, started by ") + r.tap + ";",
                                             "carrier off: ATU, ended by itself"};
        EXPECT_EQ(s.radio.takeNotes(), notes);
    }

    // Shows that the length comes from the setup: on at 299 ms, off at 300 ms.
    RadioSetup quick;
    quick.atuTuneTime = milliseconds(300);
    run(Model::KX3, "--atu-tune-ms 300",
        {{"SWT44", ""}, pause(299), {"TQ", "TQ1;"}, pause(1), {"TQ", "TQ0;"}}, quick);
}

TEST(SimRadio, WithoutATunerTheTuneTapDoesNothing) {
    RadioSetup setup;
    setup.tunerFitted = false;
    // Without a tuner, menu entry 023 reads 000, and MP002 is taken without an error but changes
    // nothing.
    Session s =
        run(Model::KX3, "no tuner",
            {{"SWT44", ""}, {"TQ", "TQ0;"}, {"MN023", ""}, {"MP", "MP000;"}, {"MP002", ""}, {"MP", "MP000;"}},
            setup);
    // Only the tap is noted. The ineffective MP setting leaves no line in the log.
    EXPECT_EQ(s.radio.takeNotes(), std::vector<std::string>{"no tuner fitted: SWT44; does nothing"});
    // SWH19 is the K3's hold that otherwise toggles between bypass (001) and AUTO (002); without a
    // tuner the entry stays at 000.
    run(Model::K3, "the K3's ATU hold has no tuner to switch",
        {{"SWH19", ""}, {"MN023", ""}, {"MP", "MP000;"}}, setup);
}

TEST(SimRadio, ACarrierStillOnWhenRadiosimEndsIsNoted) {
    Session s = run(Model::K3, "TUNE left on", {{"SWH16", ""}});
    // Throws away the note of the carrier coming on, so that the next call shows just what stop()
    // adds.
    s.radio.takeNotes();
    s.radio.stop();
    EXPECT_EQ(s.radio.takeNotes(), std::vector<std::string>{"carrier off: TUNE, radiosim stopped"});
    // A second stop() finds the carrier already accounted for and must not write the line twice.
    s.radio.stop();
    EXPECT_TRUE(s.radio.takeNotes().empty());
}

// A refusal here must come from the carrier and not from the command, so the K3 row repeats MN023
// and MD3 after RX, where both are accepted.
TEST(SimRadio, WhileTransmittingMenusModesAndSwitchesAreRefused) {
    // With the carrier on, menu commands are refused even as queries, while MD is refused only as
    // a setting. SW reads 10 before the first transmission, 13 during it and 13 afterwards, as the
    // last reading is kept.
    run(Model::K3, "K3 in TUNE",
        {{"SW", "SW010;"},
         {"SWH16", ""},
         {"MN023", "?;"},
         {"MP", "?;"},
         {"MN", "?;"},
         {"MD3", "?;"},
         {"DT1", "?;"},
         {"FT1", "?;"},
         {"FR0", "?;"},
         {"SWT34", "?;"},
         {"SWH13", "?;"},
         // Queries and other settings go on.
         {"MD", "MD2;"},
         {"FA", "FA00014074000;"},
         {"SW", "SW013;"},
         {"BG", "BG01T;"},
         {"TQ", "TQ1;"},
         {"PC005", ""},
         {"RX", ""},
         // SW keeps the last transmission's reading.
         {"SW", "SW013;"},
         {"BG", "BG05R;"},
         {"MN023", ""},
         {"MP", "MP002;"},
         {"MD3", ""}});
    // An ATU carrier blocks the same commands as TUNE. The transmit reading of 1 comes without the
    // K3's "T".
    run(Model::KX3, "KX3 in an ATU tune", {{"SWT44", ""}, {"SWH19", "?;"}, {"BG", "BG01;"}, {"MN007", "?;"}});
}

// The icon values add up: 0x10 for the tuner at power-up, plus 4 for noise reduction is 0x14, plus
// 2 for the notch is 0x16. The same press again takes its value off, so the KX3 row with noise
// reduction pressed twice ends at 0x12. The number alone does not identify a function: tap and
// hold differ, and so do the models.
TEST(SimRadio, SwitchesDoTheModelsDocumentedFunction) {
    // DS's second icon byte (K31): value 4 noise reduction, 2 notch, 16 tuner in line.
    struct Row {
        const char* name;
        Model model;
        std::vector<Step> steps;
    } rows[] = {
        {"K3 NR and notch",
         Model::K3,
         {{"K31", ""},
          {"DS", ds(0, 0x10)},
          {"SWT34", ""},
          {"DS", ds(0, 0x14)},
          {"SWT32", ""},
          {"DS", ds(0, 0x16)}}},
        {"KX3 NR and notch",
         Model::KX3,
         {{"K31", ""},
          {"SWH19", ""},
          {"DS", ds(0, 0x14)},
          {"SWH20", ""},
          {"SWH19", ""},
          {"DS", ds(0, 0x12)}}},
        {"KX2 NR and notch", Model::KX2, {{"K31", ""}, {"SWH19", ""}, {"SWH27", ""}, {"DS", ds(0, 0x16)}}},
        {"the icons need K31", Model::K3, {{"SWT34", ""}, {"DS", ds(0, 0)}}},
        {"KX3 taps of the same switches are PRE and APF",
         Model::KX3,
         {{"K31", ""}, {"SWT19", ""}, {"SWT20", ""}, {"DS", ds(0, 0x10)}}},
        {"KX2 notch switch in CW: audio peak filter",
         Model::KX2,
         {{"MD3", ""}, {"SWH27", ""}, {"IC", ic(0x20, 0)}, {"AP0", ""}, {"IC", ic(0, 0)}}},
        {"K3 ATU hold: bypass and back",
         Model::K3,
         {{"SWH19", ""},
          {"MN023", ""},
          {"MP", "MP001;"},
          {"MN255", ""},
          {"SWH19", ""},
          {"MN023", ""},
          {"MP", "MP002;"}}},
        {"K3 ALT steps the repeater offset: simplex, +, -",
         Model::K3,
         {{"SWH17", ""}, {"IC", ic(0, 2)}, {"SWH17", ""}, {"IC", ic(0, 1)}, {"SWH17", ""}, {"IC", ic(0, 0)}}},
        {"KX3 ALT", Model::KX3, {{"SWH14", ""}, {"IC", ic(0, 2)}, {"SWH17", ""}, {"IC", ic(0, 2)}}},
        {"K3 SPLIT", Model::K3, {{"SWH13", ""}, {"FT", "FT1;"}, {"SWH13", ""}, {"FT", "FT0;"}}},
        {"KX3 SPLIT", Model::KX3, {{"SWH25", ""}, {"FT", "FT1;"}}},
        {"KX2 SPLIT is the hold of 18, not ALT",
         Model::KX2,
         {{"SWH18", ""}, {"FT", "FT1;"}, {"IC", ic(0, 0)}}},
        {"spot", Model::K3, {{"SWT42", ""}, {"TQ", "TQ0;"}}},
    };
    for (const auto& r : rows) {
        Session s = run(r.model, r.name, r.steps);
        // These switches exist on their models and do something there or are accepted, so none may
        // leave a "no such switch" note.
        EXPECT_TRUE(s.radio.takeNotes().empty()) << r.name;
    }
}

// A number that is valid on another model must not fall through to that model's function. The
// refusal goes to the program and the note to the log.
TEST(SimRadio, ASwitchTheModelLacksIsRefusedAndNoted) {
    struct Row {
        Model model;
        const char* press;
        const char* note;
    } rows[] = {
        {Model::KX2, "SWT28", "no such switch on the KX2: SWT28;"},  // KX3 spot
        {Model::KX2, "SWH17", "no such switch on the KX2: SWH17;"},  // K3 ALT
        {Model::K3, "SWH20", "no such switch on the K3: SWH20;"},    // KX3 notch
        {Model::K3, "SWH25", "no such switch on the K3: SWH25;"},    // RX ANT has no hold
        {Model::KX3, "SWT13", "no such switch on the KX3: SWT13;"},  // K3 A->B
    };
    for (const auto& r : rows) {
        // K31 comes first, because without it DS would not show the noise reduction, notch and
        // tuner bits. The unchanged 0x10 then proves that the refused press switched none of them.
        Session s = run(r.model, r.press, {{"K31", ""}, {r.press, "?;"}, {"DS", ds(0, 0x10)}});
        EXPECT_EQ(s.radio.takeNotes(), std::vector<std::string>{r.note});
    }
}

// MN and MP are checked apart: MN selects any of these entries, even one that MP cannot reach, and
// the refusal comes only when MP reads or writes it.
TEST(SimRadio, MpAnswersOnlyOnEntriesTheModelLetsItReach) {
    struct Row {
        Model model;
        const char* entry;
        // The value MP reads at power-up, or "?;" where it has no access. The second case also
        // decides what the row expects from a write.
        const char* mp;
    } rows[] = {
        // RPT OFS in 20 kHz units: 600 kHz.
        {Model::K3, "MN007", "MP030;"},  {Model::K3, "MN021", "?;"},      {Model::K3, "MN023", "MP002;"},
        {Model::KX3, "MN007", "MP030;"}, {Model::KX3, "MN021", "MP070;"}, {Model::KX3, "MN023", "MP002;"},
        {Model::KX2, "MN007", "?;"},     {Model::KX2, "MN021", "?;"},     {Model::KX2, "MN023", "MP002;"},
        {Model::K3, "MN199", "?;"},
    };
    for (const auto& r : rows) {
        const bool reachable = std::string(r.mp) != "?;";
        // The session starts and ends at 255, no entry selected, and MP must be refused there even
        // after a reachable entry has just been read and written.
        run(r.model, r.entry,
            {{"MN", "MN255;"},
             {r.entry, ""},
             {"MN", std::string(r.entry) + ";"},
             {"MP", r.mp},
             {"MP001", reachable ? "" : "?;"},
             {"MP", reachable ? "MP001;" : "?;"},
             {"MN255", ""},
             {"MN", "MN255;"},
             {"MP", "?;"}});
    }
}

// AI1 reports an event with a full IF, AI2 with the frame that belongs to what changed: FA, FB or
// MD, and IF for split. A query changes nothing and sends nothing.
TEST(SimRadio, AutoInfoSendsFramesOnFrequencyAndModeEvents) {
    const std::string if7100 = "IF00007100000     +000000 0002000001 ;";
    struct Row {
        const char* name;
        Model model;
        std::vector<Step> steps;
        // The frames strung together in the order sent. In the AI1 rows the first is the IF that
        // the command AI1 itself causes, before any event.
        std::string frames;
    } rows[] = {
        {"AI0 sends nothing", Model::K3, {{"FA00007100000", ""}, {"MD3", ""}, {"FT1", ""}}, ""},
        {"AI1 set by a command sends an IF",
         Model::K3,
         {{"AI1", ""}},
         "IF00014074000     +000000 0002000001 ;"},
        {"AI1: the computer's FA",
         Model::K3,
         {{"AI1", ""}, {"AI", "AI1;"}, {"FA00007100000", ""}},
         "IF00014074000     +000000 0002000001 ;" + if7100},
        {"AI1: queries are no events",
         Model::KX3,
         {{"AI1", ""}, {"FA", "FA00014074000;"}, {"IF", "IF00014074000     +000000 0002000001 ;"}},
         "IF00014074000     +000000 0002000001 ;"},
        {"AI1: mode and split",
         Model::KX3,
         {{"AI1", ""}, {"MD3", ""}, {"FT1", ""}, {"FR0", ""}},
         "IF00014074000     +000000 0002000001 ;"
         "IF00014074000     +000000 0003000001 ;"
         "IF00014074000     +000000 0003001001 ;"
         "IF00014074000     +000000 0003000001 ;"},
        {"AI1: the KX2 split switch",
         Model::KX2,
         {{"AI1", ""}, {"SWH18", ""}},
         "IF00014074000     +000000 0002000001 ;"
         "IF00014074000     +000000 0002001001 ;"},
        {"AI2: the matching frames; a band change reports VFO B too",
         Model::K3,
         {{"AI2", ""}, {"FA00007100000", ""}, {"FB00007110000", ""}, {"MD3", ""}, {"FT1", ""}},
         "FA00007100000;FB00007100000;FB00007110000;MD3;IF00007100000     +000000 0003001001 ;"},
        {"AI0 after AI2", Model::K3, {{"AI2", ""}, {"AI0", ""}, {"FA00007100000", ""}}, ""},
    };
    for (const auto& r : rows) {
        Session s = run(r.model, r.name, r.steps);
        // takeFrames() leaves out the direct answers, so the IF that the "queries" row asked for
        // does not appear here a second time.
        EXPECT_EQ(s.radio.takeFrames(), r.frames) << r.name;
    }

    // Auto-info set at power-up differs from the command: no IF goes out by itself, however long
    // the radio rests, and the first frame waits for the first change.
    RadioSetup powerUp;
    powerUp.autoInfo = 1;
    Session s = run(Model::K3, "AI1 at power-up", {{"AI", "AI1;"}, pause(5000)}, powerUp);
    EXPECT_EQ(s.radio.takeFrames(), "");
    s.radio.handle("FA00007100000", s.now);
    EXPECT_EQ(s.radio.takeFrames(), if7100);
}

// Shows two timings: AI2 reports each knob step at once, while AI1 waits until the VFO has rested
// for the settle time, 200 ms by default.
TEST(SimRadio, TheOperatorsKnobMakesFramesUntilAi0) {
    // Both values are milliseconds-and-level settings that the blocks below vary; the settle time
    // keeps its default throughout.
    auto knob = [](int stepMs, int autoInfo) {
        RadioSetup setup;
        setup.knobStep = milliseconds(stepMs);
        setup.autoInfo = autoInfo;
        return setup;
    };
    {
        // Three steps fall due within a single tick, at 100, 200 and 300 ms, and each must still
        // give its own frame 10 Hz above the last.
        Session s = run(Model::KX3, "AI2, a step every 100 ms", {pause(300)}, knob(100, 2));
        EXPECT_EQ(s.radio.takeFrames(), "FA00014074010;FA00014074020;FA00014074030;");
        EXPECT_EQ(s.radio.nextEvent(), kStart + milliseconds(400));
        s.radio.handle("AI0", s.now);
        // Moves on from 300 to 800 ms, five more steps. With the first three that makes eight, 80
        // Hz above the start, as the FA query below confirms.
        s.radio.tick(s.now + milliseconds(500));
        EXPECT_EQ(s.radio.takeFrames(), "");
        EXPECT_EQ(s.radio.handle("FA"), "FA00014074080;");  // the knob still turns
    }
    {
        // AI1 holds IF back while the VFO moves: 200 ms after each step here.
        Session s = run(Model::K3, "AI1, a step every 500 ms", {pause(650)}, knob(500, 1));
        // The step came at 500 ms and its IF is due at 700 ms, so at 650 ms nothing may have been
        // sent.
        EXPECT_EQ(s.radio.takeFrames(), "");
        // Reaches 700 ms exactly, the end of the 200 ms rest.
        s.radio.tick(s.now + milliseconds(50));
        EXPECT_EQ(s.radio.takeFrames(), "IF00014074010     +000000 0002000001 ;");
    }
    {
        // Steps 100 ms apart never leave 200 ms of rest, so each one pushes the IF further back
        // and none goes out, although ten steps have moved the VFO by 100 Hz.
        Session s = run(Model::K3, "AI1, a step every 100 ms", {pause(1000)}, knob(100, 1));
        EXPECT_EQ(s.radio.takeFrames(), "");
        EXPECT_EQ(s.radio.handle("FA"), "FA00014074100;");
    }
    {
        // AI0 arrives at 600 ms, between the step at 500 ms and the IF due at 700 ms. The pause
        // runs past that time to show that the frame was dropped and not just late.
        Session s =
            run(Model::K3, "AI0 drops the IF held back", {pause(600), {"AI0", ""}, pause(400)}, knob(500, 1));
        EXPECT_EQ(s.radio.takeFrames(), "");
    }
    {
        // The knob turns whatever the auto-info level is; AI0 only keeps it from being reported.
        Session s = run(Model::K3, "AI0 at power-up", {pause(300)}, knob(100, 0));
        EXPECT_EQ(s.radio.takeFrames(), "");
        EXPECT_EQ(s.radio.handle("FA"), "FA00014074030;");
    }
}

// The rows show a barefoot top of 12 W or 15 W, depending on model and band, and 110 W with an
// amplifier on the K3 and KX3. The settings lie at the top or just above it, so a wrong limit
// changes the answer.
TEST(SimRadio, PowerRangeIsTheModelsOnVfoAsBandAndWithItsAmplifier) {
    // A setting above the top takes the top (the default, --over-range clamp).
    struct Row {
        const char* name;
        Model model;
        bool amplifier;
        const char* band;  // FA into the band, or nullptr for 20 m
        const char* set;
        // Whole watts in three digits, as K22 is not set. PC0201 is taken in its four-digit form
        // all the same: 020 with range digit 1 means 20 W, which comes down to 12.
        const char* power;
    } rows[] = {
        {"K3 20 m", Model::K3, false, nullptr, "PC013", "PC012;"},
        {"K3 160 m", Model::K3, false, "FA00001900000", "PC015", "PC012;"},
        {"K3 with a KPA3", Model::K3, true, nullptr, "PC110", "PC110;"},
        {"K3 with a KPA3, over", Model::K3, true, "FA00050125000", "PC111", "PC110;"},
        {"K3 K22 form", Model::K3, false, nullptr, "PC0201", "PC012;"},
        {"KX3 20 m", Model::KX3, false, nullptr, "PC013", "PC012;"},
        {"KX3 80 m", Model::KX3, false, "FA00003550000", "PC015", "PC012;"},
        {"KX3 60 m", Model::KX3, false, "FA00005357000", "PC015", "PC012;"},
        {"KX3 30 m", Model::KX3, false, "FA00010120000", "PC015", "PC012;"},
        {"KX3 17 m (chosen)", Model::KX3, false, "FA00018100000", "PC015", "PC012;"},
        {"KX3 160 m", Model::KX3, false, "FA00001900000", "PC016", "PC015;"},
        {"KX3 15 m", Model::KX3, false, "FA00021074000", "PC015", "PC015;"},
        {"KX2 12 m", Model::KX2, false, "FA00024920000", "PC016", "PC015;"},
        {"KX2 10 m", Model::KX2, false, "FA00028074000", "PC099", "PC015;"},
        {"KX3 6 m", Model::KX3, false, "FA00050125000", "PC016", "PC015;"},
        {"KX3 with a KXPA100", Model::KX3, true, nullptr, "PC111", "PC110;"},
        {"KX2 with a KXPA100", Model::KX2, true, nullptr, "PC100", "PC100;"},
    };
    for (const auto& r : rows) {
        RadioSetup setup;
        setup.amplifierFitted = r.amplifier;
        std::vector<Step> steps{{r.set, ""}, {"PC", r.power}};
        if (r.band != nullptr) {
            // The band has to be chosen before PC is sent, since the limit applied is that of the
            // band the radio is on at that moment.
            steps.insert(steps.begin(), {r.band, ""});
        }
        run(r.model, r.name, steps, setup);
    }
}

TEST(SimRadio, LevelsAboveTheirRangeAreClampedOrRefusedAsSetUp) {
    // Tops of 29, 255, 250 and 12. PC012 is the top itself and must pass unchanged.
    run(Model::K3, "clamp",
        {{"SQ030", ""},
         {"SQ", "SQ029;"},
         {"AG256", ""},
         {"AG", "AG255;"},
         {"RG999", ""},
         {"RG", "RG250;"},
         {"PC012", ""},
         {"PC", "PC012;"}});
    RadioSetup refuse;
    refuse.overRange = OverRange::Refuse;
    // A refused setting leaves the old value, here the power-up one. PC0131 means 13 W in the high
    // range and is refused on 20 m like PC013; once FA has moved to 15 m, where the top is 15 W,
    // PC015 is accepted.
    run(Model::KX3, "refuse",
        {{"SQ030", "?;"},
         {"SQ", "SQ000;"},
         {"AG256", "?;"},
         {"AG", "AG030;"},
         {"RG251", "?;"},
         {"RG", "RG250;"},
         {"PC013", "?;"},
         {"PC", "PC010;"},
         {"PC0131", "?;"},
         {"FA00021074000", ""},
         {"PC015", ""},
         {"PC", "PC015;"}},
        refuse);
}

// The limit applies on a band change too, not only when PC is set.
TEST(SimRadio, ABandChangeBringsThePowerDownToTheNewBandsTop) {
    // 15 W becomes 12 W on 20 m. Going back to 15 m does not restore the 15 W: the lower value has
    // replaced the setting.
    run(Model::KX3, "15 m to 20 m and back",
        {{"FA00021074000", ""},
         {"PC015", ""},
         {"FA00014074000", ""},
         {"PC", "PC012;"},
         {"BN07", ""},
         {"PC", "PC012;"}});
    run(Model::KX3, "10 W is below both tops", {{"FA00021074000", ""}, {"BN05", ""}, {"PC", "PC010;"}});
}

// K22 and K23 (the K2 extensions) change PC, NB and IF's band-change flag;
// K21 and K23 report the data modes as sidebands; K31 adds IF's data
// sub-mode. Each row: the answers, then the auto-info frames sent.
TEST(SimRadio, AnswersTakeTheFormsOfTheK2AndK3Levels) {
    // The IF frame of a radio at power-up values. It fits wherever 14.074 MHz, mode 2 and no flags
    // are expected, including DATA-REV reported as USB.
    const std::string if20m = "IF00014074000     +000000 0002000001 ;";
    struct Row {
        const char* name;
        Model model;
        bool amplifier;
        // Worked values for PC with K22: PC0550 is 55 tenths, 5.5 W, which K20 shows rounded as
        // 006. PC0751 is 75 W in the high range. After PC0500 has bypassed the amplifier, the
        // three-digit PC050 asks for 50 W and gets the barefoot 12.0 W, PC1200; PC0501 puts the
        // stage back in line at 50 W.
        std::vector<Step> steps;
        // In the band-change row the last frame alone has character 34 set. The earlier change to
        // 40 m came before K22, and the move to 7110 kHz stayed within the band.
        std::string frames;
    } rows[] = {
        {"K2 0-3 and K3 0-1",
         Model::K3,
         false,
         {{"K2", "K20;"}, {"K3", "K30;"}, {"K24", "?;"}, {"K32", "?;"}, {"K23", ""}, {"K2", "K23;"}},
         ""},
        {"PC below K22: whole watts",
         Model::KX3,
         false,
         {{"PC", "PC010;"}, {"K21", ""}, {"PC007", ""}, {"PC", "PC007;"}},
         ""},
        {"PC with K22: tenths of a watt in the low range, x 0",
         Model::KX3,
         false,
         {{"K22", ""},
          {"PC", "PC1000;"},
          {"PC0550", ""},
          {"PC", "PC0550;"},
          {"PC007", ""},
          {"PC", "PC0700;"},
          {"PC0550", ""},
          {"K20", ""},
          {"PC", "PC006;"}},
         ""},
        {"PC with K23 as with K22", Model::K3, false, {{"K23", ""}, {"PC", "PC1000;"}}, ""},
        {"PC with K22 and the amplifier in line: watts in the high range, x 1",
         Model::KX3,
         true,
         {{"K22", ""}, {"PC", "PC0101;"}, {"PC0751", ""}, {"PC", "PC0751;"}, {"K20", ""}, {"PC", "PC075;"}},
         ""},
        {"PCnnn0 bypasses the amplifier: the barefoot top until PCnnn1",
         Model::K3,
         true,
         {{"K22", ""},
          {"PC0500", ""},
          {"PC", "PC0500;"},
          {"PC050", ""},
          {"PC", "PC1200;"},
          {"PC0501", ""},
          {"PC", "PC0501;"}},
         ""},
        {"PCnnn1 without an amplifier: nnn in watts, the stage stays out",
         Model::K3,
         false,
         {{"K22", ""}, {"PC0111", ""}, {"PC", "PC1100;"}, {"PC0501", ""}, {"PC", "PC1200;"}},
         ""},
        {"PC's low range on a 15 W band, and after a band change",
         Model::KX2,
         false,
         {{"FA00021074000", ""},
          {"K22", ""},
          {"PC1500", ""},
          {"PC", "PC1500;"},
          {"PC1510", ""},
          {"PC", "PC1500;"},
          {"FA00014074000", ""},
          {"PC", "PC1200;"}},
         ""},
        {"PC's range digit is 0 or 1",
         Model::K3,
         false,
         {{"K22", ""}, {"PC0102", "?;"}, {"PC01", "?;"}, {"PC01000", "?;"}, {"PC", "PC1000;"}},
         ""},
        {"NB with K22 and K23: a legacy 0 after the state",
         Model::K3,
         false,
         {{"NB1", ""},
          {"NB", "NB1;"},
          {"K22", ""},
          {"NB", "NB10;"},
          {"NB0", ""},
          {"NB", "NB00;"},
          {"K23", ""},
          {"NB", "NB00;"},
          {"K21", ""},
          {"NB", "NB0;"}},
         ""},
        {"MD with K21: DATA as LSB, DATA-REV as USB",
         Model::KX2,
         false,
         {{"MD6", ""},
          {"MD", "MD6;"},
          {"K21", ""},
          {"MD", "MD1;"},
          {"MD9", ""},
          {"MD", "MD2;"},
          {"MD7", ""},
          {"MD", "MD7;"},
          {"MD3", ""},
          {"MD", "MD3;"}},
         ""},
        {"MD and IF with K23 as with K21; K22 reports DATA",
         Model::K3,
         false,
         {{"MD9", ""},
          {"K23", ""},
          {"MD", "MD2;"},
          {"IF", if20m},
          {"K22", ""},
          {"MD", "MD9;"},
          {"IF", "IF00014074000     +000000 0009000001 ;"}},
         ""},
        {"AI2's MD frame with K21", Model::K3, false, {{"K21", ""}, {"AI2", ""}, {"MD6", ""}}, "MD1;"},
        {"IF's band-change flag: only with K22, only in the frame a band change sends",
         Model::KX3,
         false,
         {{"AI1", ""},
          {"FA00007100000", ""},
          {"K22", ""},
          {"FA00007110000", ""},
          {"IF", "IF00007110000     +000000 0002000001 ;"},
          {"BN05", ""}},
         if20m + "IF00007100000     +000000 0002000001 ;" + "IF00007110000     +000000 0002000001 ;" +
             "IF00014074000     +000000 0002000101 ;"},
        {"IF's data sub-mode with K31, the mode as LSB with K21",
         Model::KX3,
         false,
         {{"MD6", ""},
          {"DT3", ""},
          {"IF", "IF00014074000     +000000 0006000001 ;"},
          {"K31", ""},
          {"IF", "IF00014074000     +000000 0006000031 ;"},
          {"K21", ""},
          {"IF", "IF00014074000     +000000 0001000031 ;"}},
         ""},
        {"BW is the same at every level",
         Model::KX3,
         false,
         {{"BW0180", ""}, {"K23", ""}, {"K31", ""}, {"BW", "BW0180;"}},
         ""},
    };
    for (const auto& r : rows) {
        RadioSetup setup;
        setup.amplifierFitted = r.amplifier;
        Session s = run(r.model, r.name, r.steps, setup);
        EXPECT_EQ(s.radio.takeFrames(), r.frames) << r.name;
    }
}

// A command that arrives during the change returns nothing at once. It is carried out when the
// change ends, so settings among the waiting commands affect the answers after them.
TEST(SimRadio, ABandChangeHoldsEveryCommandAndAnswersThemInOrderWhenItEnds) {
    RadioSetup setup;
    setup.bandChangeTime = milliseconds(500);
    // The lower edge of 80 m, used because VFO A has no remembered frequency there yet. A band
    // already visited gets its last frequency back.
    const std::string if3500 = "IF00003500000     +000000 0002000001 ;";
    struct Row {
        const char* name;
        int autoInfo;
        // The steps expect empty answers even for queries, as these are waiting. The real ones are
        // listed in output.
        std::vector<Step> steps;  // from 0 ms; a band change lasts 500 ms
        // 1000 in the rows with two changes. A change started by a waiting command begins when the
        // first one ends, at 500 ms, and takes its own 500 ms.
        int endsMs;               // when the last band change ends
        // The flag is true for an auto-info frame and false for a late answer. Frames of the
        // change come first; a frame caused by a waiting command, such as MD3 under AI2, stands
        // where that command is carried out.
        std::vector<Sent> output;
        std::vector<std::string> notes;
    } rows[] = {
        {"FA into 40 m with AI2: its frames, then the answers",
         2,
         {{"AI2", ""}, {"FA00007100000", ""}, {"FA", ""}, {"MD3", ""}, {"MD", ""}, {"BN", ""}, pause(200)},
         500,
         {{"FA00007100000;", true},
          {"FB00007100000;", true},
          {"FA00007100000;", false},
          {"MD3;", true},
          {"MD3;", false},
          {"BN03;", false}},
         {"band change: 500 ms, 20 m to 40 m"}},
        {"BN to 80 m: the band's lower edge",
         0,
         {{"BN01", ""}, {"IF", ""}, {"PC020", ""}, {"PC", ""}},
         500,
         {{if3500, false}, {"PC012;", false}},
         {"band change: 500 ms, 20 m to 80 m"}},
        {"a waiting FA into another band starts the next change",
         0,
         {{"FA00007100000", ""}, {"FA00003550000", ""}, {"FA", ""}},
         1000,
         {{"FA00003550000;", false}},
         {"band change: 500 ms, 20 m to 40 m", "band change: 500 ms, 40 m to 80 m"}},
        {"BN back to a band: its last frequency",
         0,
         {{"FA00007100000", ""}, pause(500), {"BN05", ""}, {"FA", ""}},
         1000,
         {{"FA00014074000;", false}},
         {"band change: 500 ms, 20 m to 40 m", "band change: 500 ms, 40 m to 20 m"}},
        {"a waiting AI0 cannot call back the frames the change sent",
         2,
         {{"AI2", ""}, {"FA00007100000", ""}, {"AI0", ""}, {"MD3", ""}, {"AI", ""}},
         500,
         {{"FA00007100000;", true}, {"FB00007100000;", true}, {"AI0;", false}},
         {"band change: 500 ms, 20 m to 40 m"}},
    };
    for (const auto& r : rows) {
        // A copy for each row, so that one row's auto-info level does not carry over to the next.
        RadioSetup rowSetup = setup;
        rowSetup.autoInfo = r.autoInfo;
        Session s = run(Model::K3, r.name, r.steps, rowSetup);
        // One millisecond before the end nothing may be on the line yet, neither a frame nor an
        // answer. In the rows with two changes this also covers the gap between them.
        s.radio.tick(kStart + milliseconds(r.endsMs - 1));
        EXPECT_EQ(s.radio.takeOutput(), std::vector<Sent>{}) << r.name;
        s.radio.tick(kStart + milliseconds(r.endsMs));
        EXPECT_EQ(s.radio.takeOutput(), r.output) << r.name;
        EXPECT_EQ(s.radio.takeNotes(), r.notes) << r.name;
        // The queue is worked off and no further change is due, so the radio has nothing left to
        // wake for.
        EXPECT_EQ(s.radio.nextEvent(), std::nullopt) << r.name;
    }

    // The 500 ms setting stays in force, so if one of these three started a band change, the FA
    // query would wait and return nothing. BN05 on 20 m must also keep 14.2 MHz and not fetch a
    // remembered frequency.
    Session s = run(Model::K3, "no band change: FB, FA within the band, BN to its own band",
                    {{"FB00007100000", ""},
                     {"FA00014200000", ""},
                     {"BN05", ""},
                     {"FA", "FA00014200000;"},
                     {"BN", "BN05;"}},
                    setup);
    EXPECT_TRUE(s.radio.takeNotes().empty());
    EXPECT_EQ(s.radio.nextEvent(), std::nullopt);
}

// SW has to be refused in receive, in transmit and after it, not just when there is no reading.
TEST(SimRadio, OldFirmwareHasNoSw) {
    RadioSetup old;
    old.oldFirmware = true;
    for (Model model : {Model::K3, Model::KX2, Model::KX3}) {
        run(model, modelName(model), {{"SW", "?;"}, {"SWH16", ""}, {"SW", "?;"}, {"RX", ""}, {"SW", "?;"}},
            old);
        // The same query with the default setup, to show that the refusal comes from the firmware
        // setting and not from the model.
        run(model, modelName(model), {{"SW", "SW010;"}});
    }
}

// The preamp is on in the BG rows, which lifts the S-meter to 7, so that the tuning aid's 5 can be
// told from it. In transmit the bargraph shows the carrier, CWT or not. In DS the aid adds 8, 0x18
// with the tuner's 0x10, and there it shows in USB as well.
TEST(SimRadio, TheK3sCwTuningAidIsOnTheBargraphAndInDs) {
    RadioSetup cwt;
    cwt.cwtOn = true;
    struct Row {
        const char* name;
        Model model;
        // Selects the setup at power-up. The rows without it reach the aid through a switch or
        // check that it is absent.
        bool cwtOn;
        std::vector<Step> steps;
    } rows[] = {
        {"K3 with CWT: the tuning aid in CW only",
         Model::K3,
         true,
         {{"PA1", ""},
          {"BG", "BG07R;"},
          {"MD3", ""},
          {"BG", "BG05R;"},
          {"MD7", ""},
          {"BG", "BG05R;"},
          {"SWH16", ""},
          {"BG", "BG01T;"},
          {"RX", ""},
          {"SWT40", ""},
          {"BG", "BG07R;"}}},
        {"K3 without CWT", Model::K3, false, {{"PA1", ""}, {"MD3", ""}, {"BG", "BG07R;"}}},
        {"KX3 with CWT: the S-meter", Model::KX3, true, {{"PA1", ""}, {"MD3", ""}, {"BG", "BG07;"}}},
        {"DS shows CWT with K31",
         Model::K3,
         true,
         {{"DS", ds(0, 0)}, {"K31", ""}, {"DS", ds(0, 0x18)}, {"SWT40", ""}, {"DS", ds(0, 0x10)}}},
        {"the KX3's CWT hold", Model::KX3, false, {{"K31", ""}, {"SWH28", ""}, {"DS", ds(0, 0x18)}}},
    };
    for (const auto& r : rows) {
        run(r.model, r.name, r.steps, r.cwtOn ? cwt : RadioSetup{});
    }
}

// Between press and effect the queries still show the old state. Each press keeps its own due
// time: with presses at 0 and 50 ms, noise reduction comes at 100 ms (0x14) and the notch at 150
// ms (0x16). XMIT is not delayed.
TEST(SimRadio, ASlowSwitchTakesEffectOnlyAfterItsTime) {
    RadioSetup slow;
    slow.switchTime = milliseconds(100);
    struct Row {
        const char* name;
        Model model;
        std::vector<Step> steps;
    } rows[] = {
        {"K3 NR",
         Model::K3,
         {{"K31", ""},
          {"SWT34", ""},
          {"DS", ds(0, 0x10)},
          pause(99),
          {"DS", ds(0, 0x10)},
          pause(1),
          {"DS", ds(0, 0x14)}}},
        {"two presses, each in its turn",
         Model::KX3,
         {{"K31", ""},
          {"SWH19", ""},
          pause(50),
          {"SWH20", ""},
          pause(50),
          {"DS", ds(0, 0x14)},
          pause(50),
          {"DS", ds(0, 0x16)}}},
        {"K3 SPLIT",
         Model::K3,
         {{"SWH13", ""},
          {"IF", "IF00014074000     +000000 0002000001 ;"},
          pause(100),
          {"IF", "IF00014074000     +000000 0002001001 ;"}}},
        {"KX3 ALT", Model::KX3, {{"SWH14", ""}, {"IC", ic(0, 0)}, pause(100), {"IC", ic(0, 2)}}},
        {"K3 ATU mode",
         Model::K3,
         {{"SWH19", ""}, {"MN023", ""}, {"MP", "MP002;"}, pause(100), {"MP", "MP001;"}}},
        {"XMIT keys at once", Model::K3, {{"SWT16", ""}, {"TQ", "TQ1;"}}},
    };
    for (const auto& r : rows) {
        run(r.model, r.name, r.steps, slow);
    }
}

// The fault file the soak run rewrites while the radio runs: each row the
// file's text and the faults it sets; a word not known keeps the old faults.
TEST(SimRadio, AFaultFileSetsTheLineFaultsItNames) {
    struct Row {
        const char* name;
        const char* text;
        bool understood;
        LineFaults faults;
    };
    // Fields a file does not name keep their defaults, so each expected value starts from an empty
    // LineFaults with just the named faults set.
    LineFaults slowSplit;
    slowSplit.slow = slowSplit.split = true;
    slowSplit.delayMs = 700;
    LineFaults cutNoise;
    cutNoise.cut = cutNoise.noise = true;
    // Serves twice, as the expected result of the "garbage" row and as the state each row starts
    // from.
    LineFaults garbage;
    garbage.garbage = true;
    LineFaults silent;
    silent.silent = true;
    const Row rows[] = {
        {"empty: a healthy line", "", true, {}},
        {"two faults and a delay", "slow split\ndelay-ms=700\n", true, slowSplit},
        {"a comment and CR LF", "# spell 3\r\ncut\r\nnoise", true, cutNoise},
        {"tabs between words", "\tgarbage\t", true, garbage},
        {"silent", "silent", true, silent},
        {"an unknown word", "slow hangup", false, garbage},
        {"a delay without digits", "delay-ms=", false, garbage},
        {"a delay with a sign", "delay-ms=-5", false, garbage},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting with a fault set shows both rules. A file that is understood replaces the old
        // state, so the empty one clears garbage; one that is not leaves it. In "slow hangup" the
        // first word is valid and must still not take effect.
        LineFaults faults = garbage;
        EXPECT_EQ(parseLineFaults(row.text, faults), row.understood);
        EXPECT_EQ(faults, row.faults);
    }
}

// A row of steps on a radio set up its own way, and the log notes they leave.
struct NotedRow {
    const char* name;
    Model model;
    // An empty pair of braces in a row means the default setup.
    RadioSetup setup;
    std::vector<Step> steps;
    // The whole log after the steps, so an empty list says that nothing may be noted.
    std::vector<std::string> notes;
};

// Answers are compared inside run(); this adds the notes, which are read once after the last step.
void runNoted(const NotedRow& r) {
    Session s = run(r.model, r.name, r.steps, r.setup);
    EXPECT_EQ(s.radio.takeNotes(), r.notes) << r.name;
}

// The bands are compared only when split is switched on, so split that is already on survives VFO
// B leaving the band. Refusing it is silent to the program: FT1 is answered as if it were
// accepted, and just FT and the log show that split stayed off.
TEST(SimRadio, SplitIsNotAvailableWhileVfoBIsOnAnotherBand) {
    const std::string na = "split N/A: VFO B on 40 m, VFO A on 20 m";
    // Trace of the remembered frequencies: moving A to 7.100 MHz takes B along, then B is set to
    // 7.150. Going to 14.074 MHz brings B back to 14.074, and BN03 returns A to 7.100 and B to
    // 7.150, each VFO from its own memory.
    const NotedRow rows[] = {
        {"FT1 is taken without an answer and leaves split off",
         Model::K3,
         {},
         {{"FB00007100000", ""}, {"FT1", ""}, {"FT", "FT0;"}},
         {na}},
        {"the K3's SPLIT switch",
         Model::K3,
         {},
         {{"FB00007100000", ""}, {"SWH13", ""}, {"FT", "FT0;"}},
         {na}},
        {"the KX2's SPLIT switch",
         Model::KX2,
         {},
         {{"FB00007100000", ""}, {"SWH18", ""}, {"FT", "FT0;"}},
         {na}},
        {"VFO B put on VFO A's band first, as Hamlib does",
         Model::KX3,
         {},
         {{"FB00007100000", ""}, {"FB00014074000", ""}, {"FT1", ""}, {"FT", "FT1;"}},
         {}},
        {"VFO B comes to VFO A's new band with it",
         Model::K3,
         {},
         {{"FA00007100000", ""}, {"FB", "FB00007100000;"}, {"FT1", ""}, {"FT", "FT1;"}},
         {}},
        {"a band change brings back VFO B's last frequency on that band",
         Model::K3,
         {},
         {{"FA00007100000", ""},
          {"FB00007150000", ""},
          {"FA00014074000", ""},
          {"FB", "FB00014074000;"},
          {"BN03", ""},
          {"FA", "FA00007100000;"},
          {"FB", "FB00007150000;"}},
         {}},
        {"split already on stays on when VFO B leaves the band",
         Model::K3,
         {},
         {{"FT1", ""}, {"FB00007100000", ""}, {"FT", "FT1;"}, {"FT0", ""}, {"FT", "FT0;"}},
         {}},
    };
    for (const auto& r : rows) {
        runNoted(r);
    }
}

TEST(SimRadio, AModeSwitchedOffInTheMenuStaysOut) {
    RadioSetup fmOff;
    fmOff.fmOff = true;
    RadioSetup amOff;
    amOff.amOff = true;
    // Starts from the AM-off setup and changes only the answer, so the row that uses it differs
    // from the refusing one in "?;" against silence; mode and note are the same.
    RadioSetup amOffIgnored = amOff;
    amOffIgnored.modeOffAnswer = ModeOffAnswer::Ignore;
    // The note is the same whether the command was refused or ignored, since the mode stays in
    // both cases.
    const std::string fmNote = "FM is switched off in the menu: MD4; leaves the mode";
    const std::string amNote = "AM is switched off in the menu: MD5; leaves the mode";
    // The menu entries hold one usable bit. On the KX3, MP127 leaves bit 7 clear and its other
    // bits are dropped, so 000 reads back and FM is off; MP255 gives 128 and FM returns. On the
    // KX2, bit 6 of entry 126 reads as 064.
    const NotedRow rows[] = {
        {"KX3 with FM off: MD4 refused, AM still there",
         Model::KX3,
         fmOff,
         {{"MD4", "?;"}, {"MD", "MD2;"}, {"MD5", ""}, {"MD", "MD5;"}},
         {fmNote}},
        {"K3 with CONFIG:FM MODE off, which MP does not reach",
         Model::K3,
         fmOff,
         {{"MD3", ""}, {"MD4", "?;"}, {"MD", "MD3;"}, {"MN018", ""}, {"MP", "?;"}},
         {fmNote}},
        {"KX2 with AM off", Model::KX2, amOff, {{"MD5", "?;"}, {"MD", "MD2;"}}, {amNote}},
        {"KX3 with AM off, the setting ignored without an answer",
         Model::KX3,
         amOffIgnored,
         {{"MD5", ""}, {"MD", "MD2;"}, {"MD4", ""}, {"MD", "MD4;"}},
         {amNote}},
        {"the K3 has no AM MODE entry to switch AM off", Model::K3, amOff, {{"MD5", ""}, {"MD", "MD5;"}}, {}},
        {"KX3 FM MODE is bit 7 of MP 018; the other bits are protected",
         Model::KX3,
         {},
         {{"MN018", ""},
          {"MP", "MP128;"},
          {"MP127", ""},
          {"MP", "MP000;"},
          {"MD4", "?;"},
          {"MP255", ""},
          {"MP", "MP128;"},
          {"MD4", ""},
          {"MD", "MD4;"}},
         {fmNote}},
        {"KX2 AM MODE is bit 6 of MP 126; it has no FM MODE",
         Model::KX2,
         amOff,
         {{"MN126", ""},
          {"MP", "MP000;"},
          {"MP064", ""},
          {"MP", "MP064;"},
          {"MD5", ""},
          {"MN018", ""},
          {"MP", "?;"}},
         {}},
    };
    for (const auto& r : rows) {
        runNoted(r);
    }
}

TEST(SimRadio, AltStepsTheRepeaterOffsetInTheOrderSetUp) {
    RadioSetup minusFirst;
    minusFirst.altMinusFirst = true;
    struct Row {
        const char* name;
        Model model;
        const char* alt;
        RadioSetup setup;
        // 0x02 is "+", 0x01 is "-" and 0 is simplex, so the third press has to close the circle in
        // either order.
        int fourthByte[3];  // IC byte d after each of three presses
    } rows[] = {
        {"K3, the manual's order", Model::K3, "SWH17", {}, {0x02, 0x01, 0}},
        {"K3, minus first", Model::K3, "SWH17", minusFirst, {0x01, 0x02, 0}},
        {"KX3, minus first", Model::KX3, "SWH14", minusFirst, {0x01, 0x02, 0}},
    };
    for (const auto& r : rows) {
        std::vector<Step> steps;
        // Asks IC after each press and not just at the end: after three presses both orders are
        // back at simplex and could not be told apart.
        for (int byte : r.fourthByte) {
            steps.push_back({r.alt, ""});
            steps.push_back({"IC", ic(0, byte)});
        }
        run(r.model, r.name, steps, r.setup);
    }
}

// The setting hides two bits and nothing else. With noise reduction, notch and CWT on, the KX3
// would show 0x1E; without the values 4 and 2 it shows 0x18. The K3 ignores the setting and still
// shows 0x16.
TEST(SimRadio, AKxRadioMayShowNoNrOrNotchInDs) {
    RadioSetup bare;
    bare.dsWithoutNrNotch = true;
    struct Row {
        const char* name;
        Model model;
        RadioSetup setup;
        std::vector<Step> steps;
    } rows[] = {
        {"KX3 as the K3 documents it",
         Model::KX3,
         {},
         {{"K31", ""}, {"SWH19", ""}, {"SWH20", ""}, {"DS", ds(0, 0x16)}}},
        {"KX3 without the bits: the tuner and CWT stay",
         Model::KX3,
         bare,
         {{"K31", ""}, {"SWH19", ""}, {"SWH20", ""}, {"SWH28", ""}, {"DS", ds(0, 0x18)}}},
        {"KX2 without the bits",
         Model::KX2,
         bare,
         {{"K31", ""}, {"SWH19", ""}, {"SWH27", ""}, {"DS", ds(0, 0x10)}}},
        {"the K3 keeps its documented bits",
         Model::K3,
         bare,
         {{"K31", ""}, {"SWT34", ""}, {"SWT32", ""}, {"DS", ds(0, 0x16)}}},
    };
    for (const auto& r : rows) {
        run(r.model, r.name, r.steps, r.setup);
    }
}

// radiosim refuses options the model has nothing for.
TEST(SimRadio, ASetupAskingForWhatTheModelLacksIsNamed) {
    RadioSetup fmOff;
    fmOff.fmOff = true;
    RadioSetup amOff;
    amOff.amOff = true;
    RadioSetup bareDs;
    bareDs.dsWithoutNrNotch = true;
    // The three settings together, which the KX3 accepts as it has something for each of them.
    RadioSetup all = fmOff;
    all.amOff = all.dsWithoutNrNotch = true;
    struct Row {
        Model model;
        RadioSetup setup;
        // Empty when the model has a use for what was asked; otherwise the exact sentence, which
        // names the model or the entry concerned.
        std::optional<std::string> mismatch;
    } rows[] = {
        {Model::KX2, fmOff, "the KX2 has no FM MODE menu entry (and no FM)"},
        {Model::K3, amOff, "the K3 has no AM MODE menu entry"},
        {Model::K3, bareDs, "the reference documents the NR and notch bits of the K3's DS byte"},
        {Model::KX3, all, std::nullopt},
        {Model::K3, fmOff, std::nullopt},
        {Model::KX2, amOff, std::nullopt},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(setupMismatch(r.model, r.setup), r.mismatch) << modelName(r.model);
    }
}

// Entry 023 decides whether a tap tunes: 002 is AUTO, 001 bypass, and 000 does not tune even with
// a tuner fitted. The delay puts a gap between tap and carrier in which the tune is pending but
// nothing is transmitted.
TEST(SimRadio, AnAtuTuneKeysOnlyInAutoAndWhenItsCarrierComes) {
    RadioSetup late;
    late.atuTxDelay = milliseconds(800);
    const std::string idle = "IF00014074000     +000000 0002000001 ;";
    // Differs from the idle frame only in character 29, the transmit flag.
    const std::string keyed = "IF00014074000     +000000 0012000001 ;";
    // Trace of the delayed tune: off at 500 and 799 ms, on at 800, still on at 2299 and off at
    // 2300. The 1500 ms thus count from the carrier and not from the tap. A tune called off in the
    // gap gets one note of its own and no carrier lines.
    const NotedRow rows[] = {
        {"K3 in bypass: the tap does not tune",
         Model::K3,
         {},
         {{"SWH19", ""}, {"SWT19", ""}, {"TQ", "TQ0;"}},
         {"tuner bypassed: SWT19; does nothing"}},
        {"KX3 bypassed through MP 023",
         Model::KX3,
         {},
         {{"MN023", ""}, {"MP001", ""}, {"MN255", ""}, {"SWT44", ""}, {"TQ", "TQ0;"}},
         {"tuner bypassed: SWT44; does nothing"}},
        {"KX2 with MP 023 at 000 though a tuner is fitted",
         Model::KX2,
         {},
         {{"MN023", ""}, {"MP000", ""}, {"SWT20", ""}, {"TQ", "TQ0;"}},
         {"tuner not in AUTO: SWT20; does nothing"}},
        {"back in AUTO it tunes",
         Model::K3,
         {},
         {{"SWH19", ""}, {"SWH19", ""}, {"SWT19", ""}, {"TQ", "TQ1;"}},
         {"carrier on: ATU, started by SWT19;"}},
        {"the carrier 800 ms after the tap, past the panel's 500 ms settle",
         Model::KX3,
         late,
         {{"SWT44", ""},
          pause(500),
          {"TQ", "TQ0;"},
          {"IF", idle},
          pause(299),
          {"TQ", "TQ0;"},
          pause(1),
          {"TQ", "TQ1;"},
          {"IF", keyed},
          pause(1499),
          {"TQ", "TQ1;"},
          pause(1),
          {"TQ", "TQ0;"}},
         {"carrier on: ATU, started by SWT44;", "carrier off: ATU, ended by itself"}},
        {"RX before the carrier came calls the tune off",
         Model::K3,
         late,
         {{"SWT19", ""}, pause(500), {"RX", ""}, pause(1000), {"TQ", "TQ0;"}},
         {"ATU tune called off before it transmitted, by RX;"}},
        {"a second tap before the carrier came calls it off",
         Model::KX2,
         late,
         {{"SWT20", ""}, pause(500), {"SWT20", ""}, pause(1000), {"TQ", "TQ0;"}},
         {"ATU tune called off before it transmitted, by SWT20;"}},
    };
    for (const auto& r : rows) {
        runNoted(r);
    }

    // radiosim sleeps until the carrier is due, with no command to wake it.
    Session s = run(Model::K3, "the carrier is an event", {{"SWT19", ""}}, late);
    // The pending carrier has to appear as the next event, or a program that sleeps until
    // nextEvent() would key it late.
    EXPECT_EQ(s.radio.nextEvent(), kStart + milliseconds(800));
    s.radio.tick(kStart + milliseconds(800));
    EXPECT_EQ(s.radio.carrier(), Carrier::Atu);
}

// The flag that TQ and IF report may stay up after the carrier is gone. Switches go by the carrier
// itself, so holding TUNE in that time starts a new one where a hold during TUNE would end it.
TEST(SimRadio, ALingeringTransmitFlagKeysNothingButTuneThenKeysAFreshCarrier) {
    RadioSetup linger;
    linger.txLinger = milliseconds(300);
    const std::string keyed = "IF00014074000     +000000 0012000001 ;";
    const std::string idle = "IF00014074000     +000000 0002000001 ;";
    // Times that tell old flag from new: after RX at 0 ms the flag would fall at 300. With a
    // second TX and RX at 200 ms it is still up at 400, as it now runs to 500. A carrier keyed at
    // 100 ms and ended by its own switch leaves TQ at 0 at once, so the old flag was dropped and
    // no new one raised.
    const NotedRow rows[] = {
        {"TQ and IF say transmit for 300 ms after RX",
         Model::K3,
         linger,
         {{"SWH16", ""},
          {"RX", ""},
          {"TQ", "TQ1;"},
          {"IF", keyed},
          pause(299),
          {"TQ", "TQ1;"},
          pause(1),
          {"TQ", "TQ0;"},
          {"IF", idle}},
         {"carrier on: TUNE, started by SWH16;", "carrier off: TUNE, ended by RX;"}},
        {"TUNE held while the flag lingers starts a new carrier",
         Model::KX3,
         linger,
         {{"SWH16", ""}, {"RX", ""}, pause(100), {"TQ", "TQ1;"}, {"SWH16", ""}, pause(300), {"TQ", "TQ1;"}},
         {"carrier on: TUNE, started by SWH16;", "carrier off: TUNE, ended by RX;",
          "carrier on: TUNE, started by SWH16;"}},
        {"the new carrier's RX lingers afresh",
         Model::KX2,
         linger,
         {{"TX", ""}, {"RX", ""}, pause(200), {"TX", ""}, {"RX", ""}, pause(200), {"TQ", "TQ1;"}},
         {"carrier on: TX, started by TX;", "carrier off: TX, ended by RX;", "carrier on: TX, started by TX;",
          "carrier off: TX, ended by RX;"}},
        {"a new carrier ends the old one's lingering flag",
         Model::KX3,
         linger,
         {{"SWH16", ""}, {"RX", ""}, pause(100), {"SWH16", ""}, {"SWH16", ""}, {"TQ", "TQ0;"}},
         {"carrier on: TUNE, started by SWH16;", "carrier off: TUNE, ended by RX;",
          "carrier on: TUNE, started by SWH16;", "carrier off: TUNE, ended by SWH16;"}},
        {"RX in receive raises no flag", Model::K3, linger, {{"RX", ""}, {"TQ", "TQ0;"}}, {}},
        {"a carrier ended by its own switch leaves no flag",
         Model::K3,
         linger,
         {{"SWH16", ""}, {"SWH16", ""}, {"TQ", "TQ0;"}},
         {"carrier on: TUNE, started by SWH16;", "carrier off: TUNE, ended by SWH16;"}},
        {"without the setting the flag falls with RX",
         Model::K3,
         {},
         {{"SWH16", ""}, {"RX", ""}, {"TQ", "TQ0;"}, {"IF", idle}},
         {"carrier on: TUNE, started by SWH16;", "carrier off: TUNE, ended by RX;"}},
    };
    for (const auto& r : rows) {
        runNoted(r);
    }
}

}  // namespace
}  // namespace radiosim
