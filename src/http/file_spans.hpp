// Spans of a reply's open file: read into memory, or sent on the client's
// socket straight from the file where the system can (sendfile(2)).
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <string>

#include "http/client_socket.hpp"
#include "http/message.hpp"
#include "sys/unique_file.hpp"

namespace velandrix::http {

// The error when a file has shrunk below a span whose length the reply announced.
boost::system::error_code fileShrank();

// Reads the span whole into `out`.
boost::system::error_code readFileSpan(NativeFile file, const FileSpan& span, std::string& out);

// Sends the span read into memory a part at a time.
boost::asio::awaitable<boost::system::error_code> sendFileSpanInParts(ClientSocket& client,
                                                                      NativeFile file,
                                                                      FileSpan span);

// Sends the span, straight from the file where the system can, with memory
// bounded whatever its length.
boost::asio::awaitable<boost::system::error_code> sendFileSpan(ClientSocket& client,
                                                               NativeFile file, FileSpan span);

}  // namespace velandrix::http
