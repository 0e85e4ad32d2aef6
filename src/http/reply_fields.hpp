// A reply's header fields, kept as the lines they go out as: "Name: value" and
// CRLF each, in the order their names were first set, with an index of where
// each stands. Setting, looking up and sending them costs no allocation beyond
// the one text, which matters when every request builds a reply.
#pragma once

#include <boost/beast/http/field.hpp>
#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velandrix::http {

class ReplyFields {
  public:
    struct Field {
        std::string_view name;
        std::string_view value;
    };

    // Names are compared without regard to case; a name has one field at most.
    std::size_t count(std::string_view name) const;
    // The value of the name, or the empty text. A value viewed here, or through
    // at(), holds until the next set or erase.
    std::string_view operator[](std::string_view name) const;
    void erase(std::string_view name);
    // Gives the name this value where it stands, under its spelling there; at
    // the end otherwise.
    void set(std::string_view name, std::string_view value);

    std::size_t count(boost::beast::http::field name) const { return count(to_string(name)); }
    std::string_view operator[](boost::beast::http::field name) const {
        return (*this)[to_string(name)];
    }
    void erase(boost::beast::http::field name) { erase(to_string(name)); }

    // Every field as its line, ready to send.
    const std::string& lines() const { return lines_; }

    std::size_t size() const { return index_.size(); }
    Field at(std::size_t i) const;

  private:
    // Where a field's line starts in the text, and its parts' lengths.
    struct Entry {
        std::size_t at;
        std::size_t nameLength;
        std::size_t valueLength;
    };

    std::string_view nameOf(const Entry& entry) const {
        return std::string_view(lines_).substr(entry.at, entry.nameLength);
    }
    // The index of the name's field, or size().
    std::size_t find(std::string_view name) const;
    bool views(std::string_view text) const;
    // Replaces `length` bytes of the text at `at`, moving the later lines' entries.
    void replaceText(std::size_t at, std::size_t length, std::string_view with);

    std::string lines_;
    boost::container::small_vector<Entry, 12> index_;
};

}  // namespace velandrix::http
