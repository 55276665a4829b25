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

// A stack over the recorder; `Pushed` puts windows on it and forgets what that did.
class ModalStackTest : public testing::Test
{
  protected:
    void Pushed(const std::string& windows)
    {
        for (char window : windows)
            m_stack.Push(window);
        m_recorder.log.clear();
    }

    Recorder m_recorder;
    ModalStack<char> m_stack{m_recorder.Actions()};
};

TEST_F(ModalStackTest, PushAndRemoveInOrder)
{
    m_stack.Push('a');
    m_stack.Push('b');
    EXPECT_EQ(m_recorder.log, "+a ^a -a +b ^b ");
    EXPECT_EQ(m_stack.Windows(), (std::vector<char>{'a', 'b'}));

    m_recorder.log.clear();
    m_stack.Remove('b');
    EXPECT_EQ(m_recorder.log, "-b +a ^a ");
    m_recorder.log.clear();
    m_stack.Remove('a');
    EXPECT_EQ(m_recorder.log, "-a ");
    EXPECT_TRUE(m_stack.Windows().empty());
}

TEST_F(ModalStackTest, PushingAWindowAgainMovesItToTheTop)
{
    Pushed("aba");
    EXPECT_EQ(m_stack.Windows(), (std::vector<char>{'b', 'a'}));
}

TEST_F(ModalStackTest, RemovingAWindowBelowTheTopKeepsTheTopModal)
{
    Pushed("ab");
    m_stack.Remove('a');
    EXPECT_EQ(m_recorder.log, "+b ^b ");
    m_recorder.log.clear();
    m_stack.Remove('z'); // not on the m_stack
    EXPECT_EQ(m_recorder.log, "+b ^b ");
    EXPECT_EQ(m_stack.Windows(), (std::vector<char>{'b'}));
}

TEST_F(ModalStackTest, ForgetTouchesNothingUntilReapplied)
{
    Pushed("ab");
    m_stack.Forget('b');
    EXPECT_EQ(m_recorder.log, "");
    m_stack.Reapply();
    EXPECT_EQ(m_recorder.log, "+a ^a ");
}
} // namespace
