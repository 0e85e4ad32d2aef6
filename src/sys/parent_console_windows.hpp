// Whether the program that started the launcher has a console that its
// standard error would reach, asked without staying attached to it.
#pragma once

namespace velandrix {

// True when a console is attached, or the parent's could be. A process attached
// to a console is ended when that console closes and by its Ctrl+C, so the
// launcher attaches only to write a line; the question detaches again.
bool parentConsoleReadsStandardError();

}  // namespace velandrix
