#include "ui/app/ModalStack.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Records what the stack does to the windows, "+w" make modal, "-w" undo, "^w" raise.
struct Recorder
{
    std::string log;

    ModalStack<char>::Actions Actions()
    {
        return {[this](char window, bool modal) { log += std::string(modal ? "+" : "-") + window + " "; },
                [this](char window) { log += std::string("^") + window + " "; }};
    }
};

TEST(ModalStackTest, PushAndRemoveInOrder)
{
    Recorder recorder;
    ModalStack<char> stack(recorder.Actions());
    stack.Push('a');
    stack.Push('b');
    EXPECT_EQ(recorder.log, "+a ^a -a +b ^b ");
    EXPECT_EQ(stack.Windows(), (std::vector<char>{'a', 'b'}));

    recorder.log.clear();
    stack.Remove('b');
    EXPECT_EQ(recorder.log, "-b +a ^a ");
    recorder.log.clear();
    stack.Remove('a');
    EXPECT_EQ(recorder.log, "-a ");
    EXPECT_TRUE(stack.Windows().empty());
}

TEST(ModalStackTest, PushingAWindowAgainMovesItToTheTop)
{
    Recorder recorder;
    ModalStack<char> stack(recorder.Actions());
    stack.Push('a');
    stack.Push('b');
    stack.Push('a');
    EXPECT_EQ(stack.Windows(), (std::vector<char>{'b', 'a'}));
}

TEST(ModalStackTest, RemovingAWindowBelowTheTopKeepsTheTopModal)
{
    Recorder recorder;
    ModalStack<char> stack(recorder.Actions());
    stack.Push('a');
    stack.Push('b');
    recorder.log.clear();
    stack.Remove('a');
    EXPECT_EQ(recorder.log, "+b ^b ");
    recorder.log.clear();
    stack.Remove('z'); // not on the stack
    EXPECT_EQ(recorder.log, "+b ^b ");
    EXPECT_EQ(stack.Windows(), (std::vector<char>{'b'}));
}

TEST(ModalStackTest, ForgetTouchesNothingUntilReapplied)
{
    Recorder recorder;
    ModalStack<char> stack(recorder.Actions());
    stack.Push('a');
    stack.Push('b');
    recorder.log.clear();
    stack.Forget('b');
    EXPECT_EQ(recorder.log, "");
    stack.Reapply();
    EXPECT_EQ(recorder.log, "+a ^a ");
}
} // namespace
