/* Stands in for another program's uninstaller left in the folder the setup is
 * given: it only makes C:\foreign-uninstaller-ran, so that a run shows. */
#include <windows.h>

int wmain(void) {
    CloseHandle(CreateFileW(L"C:\\foreign-uninstaller-ran", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            0, NULL));
    return 0;
}
