// Marking a process's descriptors close-on-exec, for a forked child about to exec.
#pragma once

namespace velandrix {

// Marks every descriptor from `lowest` up close-on-exec, at a cost that grows
// with the number open rather than with the descriptor limit, which may be in
// the millions: by the system's own means where it has one, otherwise each
// descriptor below getdtablesize() in turn. Async-signal-safe and allocates
// nothing, so a child forked from a threaded process may call it.
void markDescriptorsCloseOnExec(int lowest);

// One per platform: marks every open descriptor from `lowest` up close-on-exec
// by the system's own means (a call that marks a range, a listing of the
// process's descriptors), or returns false when it has none at hand. Also
// async-signal-safe and allocation-free.
bool markOpenDescriptorsCloseOnExec(int lowest);

// The descriptor a name in a listing of the process's descriptors stands for;
// -1 for "." and "..", and for anything else that is no descriptor number.
int descriptorNamed(const char* name);

}  // namespace velandrix
