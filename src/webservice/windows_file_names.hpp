// The request paths that a file server on Windows must refuse although they
// stay below the root: Windows reads them as another file, a stream or a device.
#pragma once

#include <string_view>

namespace velandrix {

// True for a decoded request path that holds a "\" (another separator), a ":"
// (a drive, as in "C:", or a file's alternate stream, as in "x::$DATA") or a
// control character; or a segment that ends in "." or a space, which Windows
// strips and so opens another name's file; or a segment that names a reserved
// device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, COM and LPT with a superscript
// digit 1-3, CONIN$, CONOUT$), in any case, with any extension and trailing
// spaces. The segments "." and ".." are the path's own syntax, resolved before
// any file is named, and pass.
bool refusedOnWindows(std::string_view decodedPath);

}  // namespace velandrix
