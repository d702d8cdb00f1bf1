/* A SAPI voice whose creation never answers, as a voice whose engine or
 * audio device stopped answering: registered in a Wine prefix as the
 * in-process server of the voice's class, DllGetClassObject never returns.
 * For checking that --speech sapi gives up at its start-up limit. */
#include <windows.h>

__declspec(dllexport) HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    (void)clsid;
    (void)iid;
    *object = NULL;
    Sleep(INFINITE);
    return CLASS_E_CLASSNOTAVAILABLE;
}

__declspec(dllexport) HRESULT __stdcall DllCanUnloadNow(void) {
    return S_FALSE;
}
