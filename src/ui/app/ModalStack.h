#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// The task windows standing modally over the main window, most recent last. Only the last one takes
// input: making a window modal disables every other top-level window, undoing it enables them again.
// The main window is never on the stack, so removing the last task window leaves everything enabled.
template <typename Window> class ModalStack
{
  public:
    struct Actions
    {
        std::function<void(Window window, bool modal)> setModal;
        std::function<void(Window window)> raise;
    };

    explicit ModalStack(Actions actions) : m_actions(std::move(actions)) {}

    void Push(Window window)
    {
        if (!m_windows.empty())
            m_actions.setModal(m_windows.back(), false);
        Erase(window);
        m_windows.push_back(window);
        m_actions.setModal(window, true);
        m_actions.raise(window);
    }

    void Remove(Window window)
    {
        if (!m_windows.empty() && m_windows.back() == window)
            m_actions.setModal(window, false);
        Erase(window);
        if (!m_windows.empty())
        {
            m_actions.setModal(m_windows.back(), true);
            m_actions.raise(m_windows.back());
        }
    }

    // Drops a window that is being destroyed without touching it; Reapply then restores the others.
    void Forget(Window window) { Erase(window); }

    // Makes the last window modal again (after Forget).
    void Reapply()
    {
        if (m_windows.empty())
            return;
        m_actions.setModal(m_windows.back(), true);
        m_actions.raise(m_windows.back());
    }

    const std::vector<Window>& Windows() const { return m_windows; }

  private:
    void Erase(Window window)
    {
        m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    }

    Actions m_actions;
    std::vector<Window> m_windows;
};
