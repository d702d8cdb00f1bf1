/*
 * Checks how the band table and the memory channels are built, validated and carried from one run
 * to the next in savmem.dat. The tests set up a PanelState on a fake platform, call the store,
 * load and save functions, and compare the records in memory and the lines on the fake disk. A
 * save goes through savmem.tmp and replaces savmem.dat only when the new text is complete; a load
 * falls back to defaults for lines that are missing or malformed. A file with another version in
 * its header is rewritten from memory and read once more. The order matters: the defaults must be
 * in memory before a load, because they are what a first start writes out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "memory/band_memory.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using Lines = std::vector<std::string>;

// Entry 0 belongs to band 1, so a band's default is found at its number minus one. A record has 27
// characters: a split or repeater digit, the mode digit, A with 11 digits, B with 11 digits, and
// the preamp digit.
const Lines kDefaultRecords = {
    "01A00001900000B000019000000", "01A00003600000B000036000000", "02A00005400000B000054000000",
    "01A00007100000B000071000000", "03A00010100000B000101000000", "02A00014200000B000142000001",
    "02A00018100000B000181000001", "02A00021200000B000212000001", "02A00024890000B000248900001",
    "02A00028500000B000285000001", "02A00050150000B000501500001", "04A00009600000B000096000000",
};
const std::string kChannel = "1510FA00029620000FB000295200000";  // repeater, FM narrow, 10 m

// A platform whose disk fills up: writes to `name` stop after `room` bytes.
class FullDisk : public FakePlatform {
public:
    std::string name = "savmem.tmp";
    // Total bytes the named file may hold, counted over the whole file and not per line. SetUp
    // raises it, so this small value does not reach the tests of the fixture.
    std::size_t room = 100;
    int memoryReads = 0;  // openText of savmem.dat for reading
    // Reads are counted before the open is tried, so an attempt on a file that does not exist
    // counts too. The file name is remembered only after a successful open.
    bool openText(int& handle, const std::string& file, char mode) override {
        if (file == "savmem.dat" && mode == 'R') {
            ++memoryReads;
        }
        if (!FakePlatform::openText(handle, file, mode)) {
            return false;
        }
        handles_[handle] = file;
        return true;
    }
    // Lines for other files go to the base class unchanged. For the limited file the text is cut
    // without any sign of failure, since the function returns nothing, so a save has to find out
    // for itself that the file is incomplete.
    void writeLine(int handle, std::string_view text) override {
        if (handles_[handle] != name) {
            FakePlatform::writeLine(handle, text);
            return;
        }
        std::string& content = files[name];
        std::string line = std::string(text) + "\r\n";
        // With 196 bytes written and room for 200, the next line leaves just its first 4 bytes.
        // The comparison comes before the subtraction because both values are unsigned, and a full
        // file would otherwise give a huge count and no limit.
        content += line.substr(0, room > content.size() ? room - content.size() : 0);
    }

private:
    // Maps an open handle to its file name, because writeLine receives only the handle. A reused
    // handle is overwritten at its next successful open.
    std::map<int, std::string> handles_;
};

struct BandMemory : ::testing::Test {
    // Must be declared before s: members are initialised in the order of declaration, and s is
    // constructed from this platform.
    FullDisk fake;
    PanelState s{fake};
    void SetUp() override {
        fake.room = 1u << 20;  // plenty unless a test fills the disk
        startState();
    }
    // What identification does before it loads the file.
    void startState() {
        s.bandIndex = 4;
        for (int band = 1; band <= 12; ++band) {
            s.bandRecords[static_cast<std::size_t>(band)] = defaultBandRecord(band);
        }
        for (auto& channel : s.channelRecords) {
            channel = "9";
        }
    }
    // Builds the expected file: one header, 12 band records and 10 channels, 23 lines in all. Band
    // n therefore stands at index n and channel c at index 13 + c, which the tests rely on when
    // they change or cut single lines.
    static Lines fileOf(const std::string& header, Lines records = kDefaultRecords,
                        Lines channels = Lines(10, "9")) {
        Lines lines{header};
        lines.insert(lines.end(), records.begin(), records.end());
        lines.insert(lines.end(), channels.begin(), channels.end());
        return lines;
    }
    std::string record(int band) const { return s.bandRecords[static_cast<std::size_t>(band)].str(); }
};

TEST_F(BandMemory, DefaultRecordsAreValidAndOutsideBandsGetTheGeneralRecord) {
    for (int band = 1; band <= 12; ++band) {
        SCOPED_TRACE(band);
        EXPECT_EQ(defaultBandRecord(band), kDefaultRecords[static_cast<std::size_t>(band - 1)]);
        EXPECT_TRUE(isValidBandRecord(defaultBandRecord(band)));
    }
    EXPECT_EQ(defaultBandRecord(0), kDefaultRecords[11]);
    EXPECT_EQ(defaultBandRecord(kNoBand), kDefaultRecords[11]);
}

// Every record is reached through the one checked way: a number outside the
// table has no record, never the text beside the table.
TEST_F(BandMemory, OnlyBands1To12AndChannels0To9HaveARecord) {
    // The two ranges differ at both ends: 0 is a channel but not a band, and 10 is a band but not
    // a channel. The slots are filled with distinct texts, so a lookup that is off by one fails on
    // the content and not just on the null check.
    const struct {
        const char* name;
        int number;
        bool band;
        bool channel;
    } rows[] = {
        {"minus one", -1, false, false}, {"zero", 0, false, true},
        {"one", 1, true, true},          {"nine", 9, true, true},
        {"ten", 10, true, false},        {"general coverage", 12, true, false},
        {"thirteen", 13, false, false},  {"no band", kNoBand, false, false},
    };
    for (int band = 1; band <= 12; ++band) {
        s.bandRecords[static_cast<std::size_t>(band)] = defaultBandRecord(band);
    }
    for (std::size_t slot = 0; slot < s.channelRecords.size(); ++slot) {
        s.channelRecords[slot] = "channel " + std::to_string(slot);
    }
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const Text* band = bandRecord(s, r.number);
        const Text* channel = channelRecord(s, r.number);
        EXPECT_EQ(band != nullptr, r.band);
        EXPECT_EQ(channel != nullptr, r.channel);
        if (band != nullptr) {
            EXPECT_EQ(*band, defaultBandRecord(r.number));
        }
        if (channel != nullptr) {
            EXPECT_EQ(*channel, "channel " + std::to_string(r.number));
        }
    }
}

// The frequency is cut to whole megahertz: 1999999 gives 1 and so band 1, while 2000000 gives 2
// and falls to general coverage. Band 10 covers both 28 and 29, and band 11 covers 50 to 53. Zero
// and negative values also end in band 12.
TEST_F(BandMemory, BandOfFrequencyByWholeMegahertz) {
    struct Row {
        int hz;
        int band;
    } rows[] = {
        {1900000, 1},    {1000000, 1},   {1999999, 1},   {2000000, 12},  {3600000, 2},
        {4000000, 12},   {5400000, 3},   {7100000, 4},   {10100000, 5},  {14074000, 6},
        {18100000, 7},   {21200000, 8},  {24890000, 9},  {28500000, 10}, {29600000, 10},
        {30000000, 12},  {49999999, 12}, {50000000, 11}, {53999000, 11}, {54000000, 12},
        {144300000, 12}, {9600000, 12},  {475000, 12},   {0, 12},        {-7100000, 12},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.hz);
        // Resetting the band for each row keeps the previous row's result from passing as the
        // present one.
        s.bandIndex = kNoBand;
        s.frequencyHz = r.hz;
        bandOfFrequency(s);
        EXPECT_EQ(s.bandIndex, r.band);
    }
}

// The band follows from frequencyHz, but the digits come from the reply: in the last row 9.6 MHz
// selects band 12 and 9.7 MHz is stored. FA replaces the first VFO and FB the second, and the
// other one keeps its old value. With split state 2, USB and FB00014080000, the default of band 6
// becomes 22A00014200000B000140800001.
TEST_F(BandMemory, StoreWritesTheRepliedVfoIntoTheBandOfTheFrequency) {
    struct Row {
        const char* name;
        int hz;
        const char* reply;
        int split;
        int repeater;
        int mode;
        int preamp;
        int band;
        const char* record;
    } rows[] = {
        {"20 m, VFO A", 14074000, "FA00014074000", 0, 0, kModeUsb, 1, 6, "02A00014074000B000142000001"},
        {"20 m, split: VFO B", 14080000, "FB00014080000", 2, 0, kModeUsb, 1, 6,
         "22A00014200000B000140800001"},
        {"10 m, offset in FM narrow", 29620000, "FA00029620000", 0, 1, kModeFmNarrow, 0, 10,
         "55A00029620000B000285000000"},
        {"split just selected", 7050000, "FB00007050000", 1, 0, kModeCw, 0, 4, "13A00007100000B000070500000"},
        {"general coverage", 9600000, "FA00009700000", 0, 0, kModeAm, 0, 12, "04A00009700000B000096000000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        startState();
        s.bandIndex = kNoBand;
        s.frequencyHz = r.hz;
        s.lastFrequencyReply = r.reply;
        s.splitState = r.split;
        s.repeaterState = r.repeater;
        s.modeCode = r.mode;
        s.preampOn = r.preamp;
        storeBandRecord(s);
        EXPECT_EQ(s.bandIndex, r.band);
        EXPECT_EQ(record(r.band), r.record);
        // The other eleven records must still be the defaults, which shows that a store touches a
        // single band.
        for (int other = 1; other <= 12; ++other) {
            if (other != r.band) {
                EXPECT_EQ(record(other), defaultBandRecord(other)) << "band " << other;
            }
        }
    }
}

TEST_F(BandMemory, StoreWithoutACompleteReplyLeavesTheRecordAsItWas) {
    s.frequencyHz = 14074000;
    s.modeCode = kModeUsb;
    // A complete reply has 13 characters. The third sample has ten digits and is one short; the
    // fourth has the right length but ends in a letter. Storing either would put a malformed
    // frequency into the table.
    for (const char* reply : {"", "FA", "FA0001407400", "FA0001407400x"}) {
        SCOPED_TRACE(reply);
        s.lastFrequencyReply = reply;
        storeBandRecord(s);
        EXPECT_EQ(record(6), kDefaultRecords[5]);
    }
}

// VFO B cannot be read from a record of nine characters, so the default's 14.2 MHz fills its
// place, while VFO A, the mode and the preamp come from the present state.
TEST_F(BandMemory, StoreOverABrokenRecordTakesTheOtherVfoFromTheDefault) {
    s.bandRecords[6] = "02A000142";
    s.frequencyHz = 14074000;
    s.modeCode = kModeUsb;
    s.preampOn = 1;
    s.lastFrequencyReply = "FA00014074000";
    storeBandRecord(s);
    EXPECT_EQ(record(6), "02A00014074000B000142000001");
}

// With no file to read, the load writes the defaults out. The 4 that ends the header is the
// current band, and the temporary file must be gone afterwards.
TEST_F(BandMemory, FirstStartCreatesTheFileFromTheDefaults) {
    loadBandMemory(s);
    EXPECT_EQ(fake.fileLines("savmem.dat"), fileOf("Vorlin v3.3   3.3b 4"));
    EXPECT_EQ(fake.files.count("savmem.tmp"), 0u);
    EXPECT_EQ(s.bandIndex, 4);
    EXPECT_EQ(record(4), "01A00007100000B000071000000");
}

// Band 99 has no character in the header, so the line ends after 3.3b without a trailing space.
// Reading that back gives 0, so a band of 99 becomes 0 across the load.
TEST_F(BandMemory, FirstStartWithNoBandWritesNoBandCharacter) {
    s.bandIndex = kNoBand;
    loadBandMemory(s);
    EXPECT_EQ(fake.fileLines("savmem.dat")[0], "Vorlin v3.3   3.3b");
    EXPECT_EQ(s.bandIndex, 0);
}

TEST_F(BandMemory, LoadReadsRecordsChannelsAndTheBand) {
    Lines records = kDefaultRecords;
    records[5] = "02A00014074000B000140800001";
    Lines channels(10, "9");
    channels[3] = kChannel;
    fake.setFileLines("savmem.dat", fileOf("Vorlin v3.3   3.3b 6", records, channels));
    loadBandMemory(s);
    EXPECT_EQ(s.bandIndex, 6);
    EXPECT_EQ(record(6), "02A00014074000B000140800001");
    EXPECT_EQ(s.channelRecords[3], kChannel);
    EXPECT_EQ(s.channelRecords[4], "9");
}

// The band is written as the character '0' plus its number: 48 + 10 is 58, a colon, and 48 + 12 is
// 60, the less-than sign. This keeps the header field one character wide for two-digit bands.
TEST_F(BandMemory, BandsTenToTwelveAreWrittenAsColonSemicolonAndLessThan) {
    struct Row {
        int band;
        char written;
    } rows[] = {{1, '1'}, {9, '9'}, {10, ':'}, {11, ';'}, {12, '<'}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.band);
        s.bandIndex = r.band;
        saveBandMemory(s);
        EXPECT_EQ(fake.fileLines("savmem.dat")[0], std::string("Vorlin v3.3   3.3b ") + r.written);
        // Another band is put in place before the load, so the expected value can only come from
        // the file.
        s.bandIndex = 4;
        loadBandMemory(s);
        EXPECT_EQ(s.bandIndex, r.band);
    }
}

// The character z gives 122 - 48 = 74 and the slash gives -1, both outside 1 to 12. The header
// that stops after v3.3 still counts as the current version: otherwise the file would be rewritten
// from memory and the band would stay 4.
TEST_F(BandMemory, HeaderBandOutsideTheBandsGivesNoBand) {
    for (const char* header : {"Vorlin v3.3   3.3b", "Vorlin v3.3   3.3b 0", "Vorlin v3.3   3.3b z",
                               "Vorlin v3.3   3.3b /", "Vorlin v3.3 "}) {
        SCOPED_TRACE(header);
        s.bandIndex = 4;
        fake.setFileLines("savmem.dat", fileOf(header));
        loadBandMemory(s);
        EXPECT_EQ(s.bandIndex, 0);
    }
}

// The 3.5 MHz records and the filled channels of the old file must not reach memory or the new
// file. Two reads are expected: the first meets the foreign header, the second reads the
// replacement.
TEST_F(BandMemory, AFileOfAnotherVersionIsReplacedByTheRecordsInMemory) {
    Lines records(12, "01A00003500000B000035000000");
    fake.setFileLines("savmem.dat", fileOf("Vorlin v3.2   3.2a 2", records, Lines(10, kChannel)));
    s.bandIndex = 6;
    loadBandMemory(s);
    EXPECT_EQ(fake.fileLines("savmem.dat"), fileOf("Vorlin v3.3   3.3b 6"));
    EXPECT_EQ(s.bandIndex, 6);
    EXPECT_EQ(record(2), kDefaultRecords[1]);
    EXPECT_EQ(s.channelRecords[0], "9");
    EXPECT_EQ(fake.memoryReads, 2);
}

TEST_F(BandMemory, HeaderCaseCounts) {
    fake.setFileLines("savmem.dat", fileOf("VORLIN v3.3   3.3b 2"));
    loadBandMemory(s);
    EXPECT_EQ(fake.fileLines("savmem.dat")[0], "Vorlin v3.3   3.3b 4");
    EXPECT_EQ(s.bandIndex, 4);
}

// The retry is limited to one, so a file that cannot be replaced does not keep the load going
// round. The old content stays on disk, the temporary file is removed, and the panel goes on with
// the records it had in memory.
TEST_F(BandMemory, AFileThatCannotBeReplacedIsTriedOnceMoreThenTheMemoryIsUsed) {
    const Lines old = fileOf("Vorlin v2.0   2.0 5", Lines(12, "01A00003500000B000035000000"));
    fake.setFileLines("savmem.dat", old);
    fake.unwritableFiles.insert("savmem.dat");
    s.bandIndex = 6;
    loadBandMemory(s);
    EXPECT_EQ(fake.memoryReads, 2);
    EXPECT_EQ(fake.fileLines("savmem.dat"), old);
    EXPECT_EQ(fake.files.count("savmem.tmp"), 0u);
    EXPECT_EQ(s.bandIndex, 6);
    EXPECT_EQ(record(2), kDefaultRecords[1]);
}

// The digits of a record are placed directly into a command that ends with a semicolon, so a
// semicolon inside them would split it in two. Wrong length, misplaced letters and a preamp digit
// above 1 are rejected as well.
TEST_F(BandMemory, BrokenRecordsAreReplacedSoNoMalformedCommandIsSent) {
    struct Row {
        const char* name;
        std::string line;
    } rows[] = {
        {"empty", ""},
        {"short", "02A00014074000B00014200000"},
        {"long", "02A00014074000B0001420000011"},
        {"letter in the prefix", "x2A00014074000B000142000001"},
        {"no A", "02F00014074000B000142000001"},
        {"letter in VFO A", "02A0001407400xB000142000001"},
        {"no B", "02A00014074000A000142000001"},
        {"semicolon in VFO B", "02A00014074000B00014200;001"},
        {"preamp digit 2", "02A00014074000B000142000002"},
        {"a command smuggled in", "02A00014074;TX;B000142000001"},
        {"overlong line", std::string(300, '0')},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Lines records = kDefaultRecords;
        records[5] = r.line;
        records[6] = "02A00018150000B000181500001";
        fake.setFileLines("savmem.dat", fileOf("Vorlin v3.3   3.3b 6", records));
        startState();
        // This valid record differs from the default, so the check tells a fallback to the default
        // from a record merely left as it was in memory.
        s.bandRecords[6] = "02A00014250000B000142500000";
        loadBandMemory(s);
        EXPECT_EQ(record(6), kDefaultRecords[5]);
        EXPECT_EQ(record(7), "02A00018150000B000181500001");  // the next line is still its own record
    }
}

// Three lines are accepted: the "9" of an empty slot, and a full channel whose second VFO begins
// with FB or FA. The other samples break one position or the length and load as "9". Slot 3 is
// compared too, because an overlong line must be consumed whole for the next one to stay in step.
TEST_F(BandMemory, BrokenChannelsBecomeEmpty) {
    struct Row {
        const char* name;
        std::string line;
        std::string loaded;
    } rows[] = {
        {"empty slot", "9", "9"},
        {"stored channel", kChannel, kChannel},
        {"VFO B as FA", "0206FA00014074000FA000140740001", "0206FA00014074000FA000140740001"},
        {"empty line", "", "9"},
        {"short", kChannel.substr(0, 30), "9"},
        {"long", kChannel + "0", "9"},
        {"repeater flag 5", "5" + kChannel.substr(1), "9"},
        {"letter mode", "1x" + kChannel.substr(2), "9"},
        {"letter in the band", "15x0" + kChannel.substr(4), "9"},
        {"FB first", "1510FB" + kChannel.substr(6), "9"},
        {"VFO B as FC", kChannel.substr(0, 17) + "FC" + kChannel.substr(19), "9"},
        {"semicolon in the digits", kChannel.substr(0, 10) + ";" + kChannel.substr(11), "9"},
        {"preamp x", kChannel.substr(0, 30) + "x", "9"},
        {"overlong", std::string(300, '1'), "9"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Lines channels(10, kChannel);
        channels[2] = r.line;
        fake.setFileLines("savmem.dat", fileOf("Vorlin v3.3   3.3b 4", kDefaultRecords, channels));
        loadBandMemory(s);
        EXPECT_EQ(s.channelRecords[2], r.loaded);
        EXPECT_EQ(s.channelRecords[3], kChannel);
    }
}

TEST_F(BandMemory, AShortFileGivesDefaultsAndEmptyChannelsForTheMissingLines) {
    Lines lines = fileOf("Vorlin v3.3   3.3b 8", kDefaultRecords, Lines(10, kChannel));
    lines[8] = "02A00021074000B000210740001";
    // One header, 12 records and 2 channels make 15 lines, so slots 2 to 9 have no line in the
    // file.
    lines.resize(15);  // header, twelve records, two channels
    fake.setFileLines("savmem.dat", lines);
    // The slots are filled beforehand, so a "9" after the load shows that missing lines clear a
    // channel and do not leave its old text standing.
    for (auto& channel : s.channelRecords) {
        channel = kChannel;
    }
    loadBandMemory(s);
    EXPECT_EQ(s.bandIndex, 8);
    EXPECT_EQ(record(8), "02A00021074000B000210740001");
    EXPECT_EQ(s.channelRecords[0], kChannel);
    EXPECT_EQ(s.channelRecords[1], kChannel);
    for (int slot = 2; slot <= 9; ++slot) {
        EXPECT_EQ(s.channelRecords[static_cast<std::size_t>(slot)], "9") << slot;
    }
}

TEST_F(BandMemory, AFileCutInTheRecordsGivesDefaultsForTheMissingBands) {
    Lines lines = fileOf("Vorlin v3.3   3.3b 9", Lines(12, "02A00024900000B000249000001"));
    lines.resize(10);  // header and the records of bands 1 to 9
    fake.setFileLines("savmem.dat", lines);
    // Memory holds 24.95 MHz, the file 24.9 MHz, and the defaults something else again, so each
    // expected record reveals which of the three it came from.
    for (int band = 1; band <= 12; ++band) {
        s.bandRecords[static_cast<std::size_t>(band)] = "02A00024950000B000249500001";
    }
    loadBandMemory(s);
    EXPECT_EQ(record(9), "02A00024900000B000249000001");
    EXPECT_EQ(record(10), kDefaultRecords[9]);
    EXPECT_EQ(record(11), kDefaultRecords[10]);
    EXPECT_EQ(record(12), kDefaultRecords[11]);
    EXPECT_EQ(s.channelRecords[0], "9");
}

TEST_F(BandMemory, SaveReplacesTheFileOnlyOnceTheNewOneIsComplete) {
    loadBandMemory(s);
    const std::string good = fake.fileText("savmem.dat");

    s.bandRecords[6] = "02A00014074000B000142000001";
    // The header takes 22 bytes with its line end and a record 29, so six records end at byte 196
    // and the seventh is cut after 4 bytes. The previous file must survive this byte for byte.
    fake.room = 200;  // the disk fills up in the middle of the records
    saveBandMemory(s);
    EXPECT_EQ(fake.fileText("savmem.dat"), good);
    EXPECT_EQ(fake.files.count("savmem.tmp"), 0u);

    fake.room = 1u << 20;
    // Here the temporary file cannot be written in the first place, which must leave the good file
    // alone just as the cut one did.
    fake.unwritableFiles.insert("savmem.tmp");
    saveBandMemory(s);
    EXPECT_EQ(fake.fileText("savmem.dat"), good);

    fake.unwritableFiles.clear();
    saveBandMemory(s);
    EXPECT_EQ(fake.fileLines("savmem.dat")[6], "02A00014074000B000142000001");
    EXPECT_EQ(fake.files.count("savmem.tmp"), 0u);
}

// The old text has to be discarded when the temporary file is opened; if the save appended to it,
// the remains would become the start of savmem.dat.
TEST_F(BandMemory, ALeftoverTemporaryFileDoesNotDisturbTheNextSave) {
    fake.files["savmem.tmp"] = "half a file";
    saveBandMemory(s);
    EXPECT_EQ(fake.fileLines("savmem.dat"), fileOf("Vorlin v3.3   3.3b 4"));
    EXPECT_EQ(fake.files.count("savmem.tmp"), 0u);
}

TEST_F(BandMemory, OneRunToTheNext) {
    // First run: no file; the operator works 20 m split and stores a channel.
    loadBandMemory(s);
    s.frequencyHz = 14074000;
    s.modeCode = kModeUsb;
    s.preampOn = 0;
    s.lastFrequencyReply = "FA00014074000";
    // The load left band 4 selected, and storing picks band 6 from 14.074 MHz. The save then
    // writes that 6 into the header, where the next run finds it.
    storeBandRecord(s);
    s.channelRecords[0] = kChannel;
    saveBandMemory(s);

    // Next run starts from the defaults again and finds its memory.
    FakePlatform next;
    // The disk content is all the second run takes over; its PanelState is new and belongs to the
    // second platform.
    next.files = fake.files;
    PanelState t{next};
    for (int band = 1; band <= 12; ++band) {
        t.bandRecords[static_cast<std::size_t>(band)] = defaultBandRecord(band);
    }
    for (auto& channel : t.channelRecords) {
        channel = "9";
    }
    loadBandMemory(t);
    EXPECT_EQ(t.bandIndex, 6);
    EXPECT_EQ(t.bandRecords[6], "02A00014074000B000142000000");
    EXPECT_EQ(t.channelRecords[0], kChannel);
    // Loading a file of the current version must not alter it, so both disks hold the same text.
    EXPECT_EQ(next.fileText("savmem.dat"), fake.fileText("savmem.dat"));
}

}  // namespace
}  // namespace vorlin
