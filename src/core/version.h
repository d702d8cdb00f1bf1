#pragma once
// The program's version and every text that carries it. The build reads
// VORLIN_VERSION from here for the package names.
#include <string_view>

#define VORLIN_VERSION "3.3b"

namespace vorlin {

inline constexpr std::string_view kVersion = VORLIN_VERSION;
// First line of the window.
inline constexpr std::string_view kBannerText = "*** Vorlin V " VORLIN_VERSION " ***";
inline constexpr std::string_view kWindowTitle = "*** Elecraft VE Vezod Orevo v" VORLIN_VERSION "***";
// The memory file's first line begins with this mark and the version; a file
// without the mark was written by another program and is not read.
inline constexpr std::string_view kMemoryFileMark = "Vorlin v3.3 ";

}  // namespace vorlin
