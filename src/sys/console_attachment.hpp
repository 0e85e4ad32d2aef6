// Reaching the console of the program that started the launcher, as a GUI
// program on Windows must: attached for one line, or for one question, and
// detached again at once, since a process attached to a console is ended by
// its Ctrl+C and when it closes. Pure over the calls, so that every platform
// tests the order; write_all_windows.cpp makes the calls.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace velandrix {

struct ConsoleAttachment {
    // Attaches to the parent's console; false when there is none or it refuses.
    std::function<bool()> attach;
    // Writes the line to the attached console.
    std::function<void(std::string_view line)> write;
    // Detaches, and puts back what attaching changed.
    std::function<void()> detach;
};

// Attaches, writes the line and detaches; writes nothing when it cannot attach.
void writeWhileAttached(const ConsoleAttachment& console, std::string_view line);

// Whether the parent has a console to attach to, detached again before it returns.
bool canAttach(const ConsoleAttachment& console);

// How much of the UTF-16 text left to write goes into the next console write:
// at most `limit` units, and never only one half of a surrogate pair.
std::size_t consolePieceLength(std::u16string_view left, std::size_t limit);

}  // namespace velandrix
