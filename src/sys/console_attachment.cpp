// The order of the calls that reach a parent's console.
#include "sys/console_attachment.hpp"

#include <algorithm>

#include "sys/utf16.hpp"

namespace velandrix {

void writeWhileAttached(const ConsoleAttachment& console, std::string_view line) {
    if (!console.attach()) return;
    console.write(line);
    console.detach();
}

bool canAttach(const ConsoleAttachment& console) {
    if (!console.attach()) return false;
    console.detach();
    return true;
}

std::size_t consolePieceLength(std::u16string_view left, std::size_t limit) {
    std::size_t length = std::min(left.size(), limit);
    if (length > 1 && length < left.size() && isHighSurrogate(left[length - 1]) &&
        isLowSurrogate(left[length])) {
        --length;
    }
    return length;
}

}  // namespace velandrix
