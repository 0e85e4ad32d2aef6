/* Holds Wine's desktop for as long as it runs. Wine closes a desktop, and every window on it, a
 * second after the last program that used it has gone, and a program that starts within that
 * second can lose its window with it; Windows closes no desktop that way. A hidden window of its
 * own makes this program a user of the desktop until it is ended. */
#include <windows.h>

int wmain(void) {
    WNDCLASSW windowClass = {0};
    MSG message;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.lpszClassName = L"VelandrixTestDesktopHolder";
    if (RegisterClassW(&windowClass) == 0) return 1;
    if (CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, NULL, NULL,
                        windowClass.hInstance, NULL) == NULL) {
        return 1;
    }
    while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
