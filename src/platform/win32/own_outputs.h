#pragma once
// The operator's own speech and braille on Windows: NVDA through its
// controller client DLL (--speech nvda, and --braille), or the Windows voice
// through SAPI (--speech sapi), around the backend that plays the recordings.
#include <memory>
#include <string>

#include "platform/platform.h"

namespace vorlin::win32 {

// The name of NVDA's controller client, loaded only from the program's own
// folder.
inline constexpr const wchar_t* kNvdaClientDll = L"nvdaControllerClient.dll";

bool ownOutputsAsked(const PlatformOptions& options);

// The Windows backend inside a SpokenPlatform with the outputs the options
// ask for; a missing DLL, screen reader or voice is said on standard error
// and the recordings speak instead. Null when the speech log cannot be
// written or the options cannot be met on Windows.
std::unique_ptr<Platform> createWithOwnOutputs(const PlatformOptions& options);

}  // namespace vorlin::win32
