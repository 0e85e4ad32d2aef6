/* Stands in for a launcher that has no window to be asked to close through: it runs until it is
 * ended, and once its executable is loaded, and so held, it makes the file it is given. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc > 1) {
        CloseHandle(CreateFileW(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
    }
    Sleep(INFINITE);
    return 0;
}
