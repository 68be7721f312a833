// Raising an event through the run time: the form's sink, its event table,
// the bound entry, the handler. Both an event that no handler takes and one
// that an empty handler takes should cost under 100 ns, next to a few
// nanoseconds for a plain indirect call.
#include "events/FakeUiRuntime.h"

#include <benchmark/benchmark.h>

namespace {

frt::Status empty(frt::Ref) { return 0; }

// The program's handler names, bound to empty functions: what is measured is the delivery alone.
constexpr frt::NativeProcedure emptyProcedures[] = {
    { "cmdOK_Click", &empty },
    { "Form_Load", &empty },
};

bench_support::FakeUiRuntime& program()
{
    static bench_support::FakeUiRuntime running(emptyProcedures);
    return running;
}

void BM_RaiseUnhandledEvent(benchmark::State& state)
{
    bench_support::FakeUiRuntime& running = program();
    for (auto _ : state) {
        frt::Runtime::Delivery delivery
            = running.runtime->raise(running.form1, bench_support::txtPasswordPlace, bench_support::changeEvent);
        benchmark::DoNotOptimize(delivery);
    }
}

void BM_RaiseHandledEvent(benchmark::State& state)
{
    bench_support::FakeUiRuntime& running = program();
    for (auto _ : state) {
        frt::Runtime::Delivery delivery
            = running.runtime->raise(running.form1, bench_support::cmdOKPlace, bench_support::clickEvent);
        if (!delivery.ran) {
            state.SkipWithError("the click reached no handler");
            break;
        }
        benchmark::DoNotOptimize(delivery);
    }
}

// The floor: one call through a function pointer that the compiler cannot see through.
void BM_IndirectCall(benchmark::State& state)
{
    frt::NativeHandler handler = &empty;
    frt::Ref argument = program().form1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(handler);
        benchmark::DoNotOptimize(argument);
        frt::Status status = handler(argument);
        benchmark::DoNotOptimize(status);
    }
}

BENCHMARK(BM_RaiseUnhandledEvent);
BENCHMARK(BM_RaiseHandledEvent);
BENCHMARK(BM_IndirectCall);

} // namespace

BENCHMARK_MAIN();
