/* A stand-in for NVDA's controller client DLL: each call is appended to
 * nvda_calls.txt in the working folder ("speakSsml 0 <speak>...</speak>"),
 * and NVDA counts as running. For checking the panel's --speech nvda under
 * Wine, where no screen reader runs. With NVDA_STAND_IN_HANGS set to a
 * call's name ("testIfRunning", "brailleMessage") that call never returns,
 * as with an NVDA that stopped answering. */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static void record(const char* call, const wchar_t* text, int flag) {
    FILE* f = fopen("nvda_calls.txt", "ab");
    if (f == NULL) {
        return;
    }
    fprintf(f, "%s", call);
    if (flag >= 0) {
        fprintf(f, " %d", flag);
    }
    if (text != NULL) {
        fputc(' ', f);
        for (; *text != 0; ++text) {
            fputc(*text < 128 ? (int)*text : '?', f);
        }
    }
    fputc('\n', f);
    fclose(f);
}

static void hangIfAsked(const char* call) {
    char hangs[64];
    DWORD length = GetEnvironmentVariableA("NVDA_STAND_IN_HANGS", hangs, sizeof(hangs));
    if (length > 0 && length < sizeof(hangs) && strcmp(hangs, call) == 0) {
        record("hangs in", NULL, -1);
        Sleep(INFINITE);
    }
}

__declspec(dllexport) unsigned long __stdcall nvdaController_testIfRunning(void) {
    record("testIfRunning", NULL, -1);
    hangIfAsked("testIfRunning");
    return 0;
}
__declspec(dllexport) unsigned long __stdcall nvdaController_speakText(const wchar_t* text) {
    record("speakText", text, -1);
    return 0;
}
__declspec(dllexport) unsigned long __stdcall nvdaController_speakSsml(const wchar_t* ssml, int symbolLevel,
                                                                      int priority, unsigned char asynchronous) {
    (void)symbolLevel;
    (void)priority;
    record("speakSsml", ssml, asynchronous);
    return 0;
}
__declspec(dllexport) unsigned long __stdcall nvdaController_cancelSpeech(void) {
    record("cancelSpeech", NULL, -1);
    return 0;
}
__declspec(dllexport) unsigned long __stdcall nvdaController_brailleMessage(const wchar_t* message) {
    record("brailleMessage", message, -1);
    hangIfAsked("brailleMessage");
    return 0;
}
