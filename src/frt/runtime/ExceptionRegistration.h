#pragma once

#include "frt/memory/Status.h"
#include "frt/base/Assert.h"

#include <cstdint>
#include <exception>
#include <utility>

namespace frt {

// A handler's registration with the run time's exception handler,
// frtExceptHandler, for the handler's duration. It names the handler's
// clean-up descriptor (by its place among the descriptors at the start of
// the code section), its clean-up block and its exit.
//
// The normal path leaves through exit(), which runs the exit block (the
// release of the hold on the form) and ends the registration. When a
// run-time error unwinds the handler instead, frtExceptHandler runs the
// clean-up block and then the exit block, and the error goes on to the run
// time's event dispatch. A handler that returns without passing its exit is
// a programming error.
class ExceptionFrame {
public:
    ExceptionFrame(const ExceptionFrame&) = delete;
    ExceptionFrame& operator=(const ExceptionFrame&) = delete;

    std::uint32_t descriptor() const { return m_descriptor; }
    bool exited() const { return m_exited; }

    virtual void runCleanupBlock() noexcept = 0;
    virtual void runExitBlock() noexcept = 0;

protected:
    explicit ExceptionFrame(std::uint32_t descriptor);
    ~ExceptionFrame() = default;
    void markExited() { m_exited = true; }
    // Whether an error is unwinding the handler that registered this frame.
    bool unwinding() const { return std::uncaught_exceptions() > m_uncaughtAtEntry; }

private:
    std::uint32_t m_descriptor;
    int m_uncaughtAtEntry = std::uncaught_exceptions();
    bool m_exited = false;
};

// Runs the clean-up block and the exit of a frame that an error unwinds.
void frtExceptHandler(ExceptionFrame& frame) noexcept;

template<typename CleanupBlock, typename ExitBlock>
class ExceptionRegistration final : public ExceptionFrame {
public:
    ExceptionRegistration(std::uint32_t descriptor, CleanupBlock cleanup, ExitBlock exit)
        : ExceptionFrame(descriptor)
        , m_cleanup(std::move(cleanup))
        , m_exit(std::move(exit))
    {
    }

    ~ExceptionRegistration()
    {
        if (exited())
            return;
        FRT_ASSERT(unwinding(), "a handler returned without passing its exit");
        frtExceptHandler(*this);
    }

    // The handler's exit: releases what the exit block releases, ends the
    // registration and hands back the result.
    Status exit(Status result)
    {
        markExited();
        m_exit();
        return result;
    }

    void runCleanupBlock() noexcept override { m_cleanup(); }
    void runExitBlock() noexcept override { m_exit(); }

private:
    CleanupBlock m_cleanup;
    ExitBlock m_exit;
};

} // namespace frt
