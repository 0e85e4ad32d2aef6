// Reaching a parent's console for one line at a time, on recorded calls.
#include "sys/console_attachment.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velandrix {
namespace {

// A console that records each call, and may refuse to be attached to.
struct RecordedConsole {
    bool attachable = true;
    std::vector<std::string> calls;

    ConsoleAttachment attachment() {
        return {[this] {
                    calls.emplace_back("attach");
                    return attachable;
                },
                [this](std::string_view line) { calls.emplace_back("write " + std::string(line)); },
                [this] { calls.emplace_back("detach"); }};
    }
};

// Staying attached after a line would let the console's Ctrl+C, or its
// closing, end the launcher.
TEST(ConsoleAttachmentTest, EachLineAttachesWritesAndDetaches) {
    RecordedConsole console;
    writeWhileAttached(console.attachment(), "first\n");
    writeWhileAttached(console.attachment(), "second\n");
    EXPECT_TRUE(canAttach(console.attachment()));
    EXPECT_EQ(console.calls,
              (std::vector<std::string>{"attach", "write first\n", "detach", "attach",
                                        "write second\n", "detach", "attach", "detach"}));

    RecordedConsole none{.attachable = false};
    writeWhileAttached(none.attachment(), "lost\n");
    EXPECT_FALSE(canAttach(none.attachment()));
    EXPECT_EQ(none.calls, (std::vector<std::string>{"attach", "attach"}));
}

TEST(ConsoleAttachmentTest, PiecesNeverSplitASurrogatePair) {
    const struct {
        std::u16string_view left;
        std::size_t limit;
        std::size_t length;
    } cases[] = {
        {u"", 4, 0},
        {u"abc", 4, 3},
        {u"abcdef", 4, 4},
        {u"abc\xd83d\xdcc4", 4, 3},     // the pair would be cut after its high half
        {u"ab\xd83d\xdcc4z", 4, 4},     // the pair ends the piece whole
        {u"\xd83d\xdcc4", 1, 1},        // a limit of one unit still moves on
        {u"\xdcc4\xdcc4\xdcc4", 2, 2},  // lone low halves are single units
    };
    for (const auto& c : cases) {
        EXPECT_EQ(consolePieceLength(c.left, c.limit), c.length)
            << c.left.size() << " units, limit " << c.limit;
    }
}

}  // namespace
}  // namespace velandrix
