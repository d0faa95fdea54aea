#pragma once
// vl::ThreadHold<Hold>: the one hold of a kind that lives on a thread. A hold made while another of its
// kind lives on the same thread is inert and leaves everything to the outer one; work asked for while a
// hold lives is owed to the live one, which runs it when it ends.

namespace vl {

template <class Hold> class ThreadHold
{
public:
    ThreadHold(const ThreadHold&) = delete;
    ThreadHold& operator=(const ThreadHold&) = delete;

protected:
    ThreadHold()
    {
        if (t_live)
            return;
        t_live = static_cast<Hold*>(this);
        m_live = true;
    }
    ~ThreadHold() = default;
    // Ends the hold: true once, for the hold that was the live one, whose owed work then runs.
    bool end()
    {
        if (!m_live)
            return false;
        m_live = false;
        t_live = nullptr;
        return true;
    }
    // The hold living on this thread, or null.
    static Hold* live() { return t_live; }

private:
    static inline thread_local Hold* t_live = nullptr;
    bool m_live = false;
};

} // namespace vl
