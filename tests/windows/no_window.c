/* Stands in for a launcher that has no window to be asked to close through: it runs until it is
 * ended. */
#include <windows.h>

int main(void) {
    Sleep(INFINITE);
    return 0;
}
