// The password check costs one Argon2id verify at the interactive limits;
// the program's check should cost no more than 1.1 times a bare verify, and
// a click on cmdOK, through the run time up to the message box, about the
// same. The verify's 64 MiB of scratch memory must be given back after
// each check: BM_ResidentAcrossChecks shows the resident set around 20 checks.
#include "events/FakeUiRuntime.h"
#include "check/ResidentMemory.h"

#include "zudezuz/Handlers.h"
#include "zudezuz/PasswordCheck.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <stdexcept>

namespace {

// "wrong" as the check hands it to the verify: UTF-16 code units, little-endian.
constexpr std::array<char, 10> wrongBytes { 'w', 0, 'r', 0, 'o', 0, 'n', 0, 'g', 0 };

// A verifier of another password made with the program's limits.
const char* bareVerifier()
{
    static const auto verifier = [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium does not start");
        std::array<char, crypto_pwhash_STRBYTES> made {};
        const char other[] = "another password";
        if (crypto_pwhash_str(made.data(), other, sizeof other - 1, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                crypto_pwhash_MEMLIMIT_INTERACTIVE)
            != 0)
            throw std::runtime_error("crypto_pwhash_str failed");
        return made;
    }();
    return verifier.data();
}

bench_support::FakeUiRuntime& program()
{
    static bench_support::FakeUiRuntime running(zudezuz::nativeProcedures());
    return running;
}

void BM_ResidentAcrossChecks(benchmark::State& state)
{
    for (auto _ : state) {
        const double before = bench_support::residentMiB();
        benchmark::DoNotOptimize(zudezuz::isExpectedPassword(u"wrong"));
        const double afterOne = bench_support::residentMiB();
        const double peakAfterOne = bench_support::peakResidentMiB();
        for (int i = 1; i < 20; ++i)
            benchmark::DoNotOptimize(zudezuz::isExpectedPassword(u"wrong"));
        state.counters["rss_before_MiB"] = before;
        state.counters["rss_after_1_MiB"] = afterOne;
        state.counters["rss_after_20_MiB"] = bench_support::residentMiB();
        state.counters["peak_after_1_MiB"] = peakAfterOne;
        state.counters["peak_after_20_MiB"] = bench_support::peakResidentMiB();
    }
}

void BM_BareVerify(benchmark::State& state)
{
    const char* verifier = bareVerifier();
    for (auto _ : state) {
        int result = crypto_pwhash_str_verify(verifier, wrongBytes.data(), wrongBytes.size());
        benchmark::DoNotOptimize(result);
    }
}

void BM_IsExpectedPassword(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(zudezuz::isExpectedPassword(u"wrong"));
}

void BM_ClickToMessageBox(benchmark::State& state)
{
    bench_support::FakeUiRuntime& running = program();
    testing_support::FakeWindow* window = running.ui.window("Form1");
    if (!window || !window->setText(bench_support::txtPasswordIndex, u"wrong")) {
        state.SkipWithError("the password window has no text box");
        return;
    }
    for (auto _ : state) {
        frt::Runtime::Delivery delivery
            = running.runtime->raise(running.form1, bench_support::cmdOKPlace, bench_support::clickEvent);
        if (!delivery.ran || running.ui.messageBoxes.size() != 1) {
            state.SkipWithError("the click did not end in one message box");
            break;
        }
        running.ui.messageBoxes.clear();
    }
}

BENCHMARK(BM_ResidentAcrossChecks)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareVerify)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsExpectedPassword)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickToMessageBox)->MinTime(2.0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
