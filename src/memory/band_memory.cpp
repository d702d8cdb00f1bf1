#include "memory/band_memory.h"

#include <array>
#include <string>
#include <vector>

#include "core/file_lines.h"

namespace vorlin {

namespace {

constexpr const char* kMemoryFile = "savmem.dat";
// Written first and renamed over the memory file only once it reads back
// complete, so a crash or a full disk leaves the last good file in place.
constexpr const char* kMemoryTempFile = "savmem.tmp";
// The only part of the header that is checked on reading.
constexpr std::string_view kHeaderMark = kMemoryFileMark;

constexpr std::array<const char*, 13> kDefaultRecords = {
    "",
    "01A00001900000B000019000000",  // 160 m, LSB
    "01A00003600000B000036000000",  // 80 m, LSB
    "02A00005400000B000054000000",  // 60 m, USB
    "01A00007100000B000071000000",  // 40 m, LSB
    "03A00010100000B000101000000",  // 30 m, CW
    "02A00014200000B000142000001",  // 20 m, USB, preamp on from here up
    "02A00018100000B000181000001",  // 17 m
    "02A00021200000B000212000001",  // 15 m
    "02A00024890000B000248900001",  // 12 m
    "02A00028500000B000285000001",  // 10 m
    "02A00050150000B000501500001",  // 6 m
    "04A00009600000B000096000000",  // general coverage, AM
};

constexpr char kEmptyChannel[] = "9";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
    for (char c : text) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

std::string memoryHeader(const PanelState& s) {
    std::string header = std::string(kMemoryFileMark) + "  " + s.versionText;
    if (hasBandRecord(s.bandIndex)) {
        header += ' ';
        header += static_cast<char>('0' + s.bandIndex);  // ":" ";" "<" for 10, 11, 12
    }
    return Text(header).str();
}

std::vector<std::string> memoryLines(const PanelState& s) {
    std::vector<std::string> lines;
    lines.push_back(memoryHeader(s));
    for (int band = 1; band <= 12; ++band) {
        lines.push_back(bandRecord(s, band)->str());
    }
    for (const Text& channel : s.channelRecords) {
        lines.push_back(channel.str());
    }
    return lines;
}

// The next line of the memory file, or empty text past its end.
Text readMemoryLine(PanelState& s) {
    std::string line;
    if (!s.platform.readLine(s.memoryFile, line)) {
        line.clear();
    }
    return Text(line);
}

enum class HeaderCheck { Read, Missing, Mismatch };

// Opens the memory file and reads it when its header matches.
HeaderCheck readMemoryFile(PanelState& s) {
    if (!s.platform.openText(s.memoryFile, kMemoryFile, 'R')) {
        s.memoryFile = 0;
        return HeaderCheck::Missing;
    }
    const Text header = readMemoryLine(s);
    if (header.left(static_cast<int>(kHeaderMark.size())) != kHeaderMark) {
        s.platform.closeText(s.memoryFile);
        return HeaderCheck::Mismatch;
    }
    // Character 20 is the band as the character 48 + bandIndex.
    const int storedBand = static_cast<unsigned char>(header.at(20)) - '0';
    s.bandIndex = hasBandRecord(storedBand) ? storedBand : 0;

    // A record that lost its layout would be sent to the radio as a broken
    // command: the band's default and an empty channel stand in for it.
    for (int band = 1; band <= 12; ++band) {
        const Text record = readMemoryLine(s);
        *bandRecord(s, band) = isValidBandRecord(record.view()) ? record : Text(defaultBandRecord(band));
    }
    for (Text& channel : s.channelRecords) {
        const Text record = readMemoryLine(s);
        channel = isValidChannelRecord(record.view()) ? record : Text(kEmptyChannel);
    }
    s.platform.closeText(s.memoryFile);
    return HeaderCheck::Read;
}

}  // namespace

std::string defaultBandRecord(int band) {
    if (!hasBandRecord(band)) {
        band = kGeneralBand;
    }
    return kDefaultRecords[static_cast<std::size_t>(band)];
}

bool isValidBandRecord(std::string_view record) {
    return record.size() == 27 && allDigits(record.substr(0, 2)) && record[2] == 'A' &&
           allDigits(record.substr(3, 11)) && record[14] == 'B' && allDigits(record.substr(15, 11)) &&
           (record[26] == '0' || record[26] == '1');
}

bool isValidChannelRecord(std::string_view record) {
    if (record == kEmptyChannel) {
        return true;
    }
    return record.size() == 31 && (record[0] == '0' || record[0] == '1') && isDigit(record[1]) &&
           allDigits(record.substr(2, 2)) && record.substr(4, 2) == "FA" && allDigits(record.substr(6, 11)) &&
           (record.substr(17, 2) == "FA" || record.substr(17, 2) == "FB") &&
           allDigits(record.substr(19, 11)) && (record[30] == '0' || record[30] == '1');
}

bool hasBandRecord(int band) {
    return band >= 1 && band <= 12;
}

int bandOfWholeMhz(int mhz, int other, int highest6m) {
    switch (mhz) {
        case 1:
            return 1;
        case 3:
            return 2;
        case 5:
            return 3;
        case 7:
            return 4;
        case 10:
            return 5;
        case 14:
            return 6;
        case 18:
            return 7;
        case 21:
            return 8;
        case 24:
            return 9;
        case 28:
        case 29:
            return 10;
        default:
            break;
    }
    if (mhz >= 50 && mhz <= highest6m) {
        return 11;
    }
    return other;
}

void bandOfFrequency(PanelState& s) {
    s.bandIndex = bandOfWholeMhz(s.frequencyHz / 1000000, kGeneralBand);
}

void storeBandRecord(PanelState& s) {
    bandOfFrequency(s);
    Text* stored = bandRecord(s, s.bandIndex);
    if (stored == nullptr) {
        return;
    }
    Text& record = *stored;
    // The half of the record that the last reply did not cover comes from
    // the old record, or from the band's default when the old one is broken.
    const Text old = isValidBandRecord(record.view()) ? record : Text(defaultBandRecord(s.bandIndex));

    std::string fresh;
    fresh += s.repeaterState > 0 ? '5' : static_cast<char>('0' + (s.splitState % 10));
    fresh += static_cast<char>('0' + (s.modeCode % 10));
    const std::string replyDigits = s.lastFrequencyReply.right(11);
    if (s.splitState == 0) {
        fresh += "A" + replyDigits + "B" + old.mid(16, 11);
    } else {
        fresh += "A" + old.mid(4, 11) + "B" + replyDigits;
    }
    fresh += s.preampOn != 0 ? '1' : '0';

    // A reply that was not a complete frequency leaves the record as it was.
    if (isValidBandRecord(fresh)) {
        record = fresh;
    }
}

void loadBandMemory(PanelState& s) {
    HeaderCheck check = readMemoryFile(s);
    if (check == HeaderCheck::Mismatch) {
        // A file of another version is replaced by the records in memory and
        // read back; a file that cannot be replaced is tried once more, then
        // the records in memory are used as they are.
        saveBandMemory(s);
        check = readMemoryFile(s);
    }
    if (check == HeaderCheck::Missing) {
        saveBandMemory(s);
    }
    if (check != HeaderCheck::Read && !hasBandRecord(s.bandIndex)) {
        s.bandIndex = 0;
    }
}

void saveBandMemory(PanelState& s) {
    replaceFileLines(s.platform, s.memoryFile, kMemoryFile, kMemoryTempFile, memoryLines(s));
}

}  // namespace vorlin
