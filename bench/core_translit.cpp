// The rules of core over 100 MB of real Russian prose, each against a memcpy
// of its own output size. Every buffer is far larger than the CPU's caches,
// so both sides pay for memory alike. Prints "name: value" lines after the
// usual report: the ratios and the absolute times in milliseconds.
//
// The text comes from bench/corpus: VEDOMIX_BENCH_DIR names the folder that
// holds russian-1251.txt and russian-utf8.txt (bench/run makes them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "bench/best_reporter.h"
#include "core/assignment_table.h"
#include "core/textfile.h"
#include "core/translit.h"
#include "core/translit_utf8.h"

namespace {

std::string ReadCorpus(const char* name) {
    const char* dir = std::getenv("VEDOMIX_BENCH_DIR");
    if (dir == nullptr) {
        std::fprintf(stderr, "bench_core: set VEDOMIX_BENCH_DIR (see bench/corpus)\n");
        std::exit(2);
    }
    std::ifstream file(std::string(dir) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file || text.str().empty()) {
        std::fprintf(stderr, "bench_core: cannot read %s/%s\n", dir, name);
        std::exit(2);
    }
    return text.str();
}

const std::string& Cp1251Text() {
    static const std::string text = ReadCorpus("russian-1251.txt");
    return text;
}
const std::string& Utf8Text() {
    static const std::string text = ReadCorpus("russian-utf8.txt");
    return text;
}
const std::u16string& Utf16Text() {
    static const std::u16string text = vedomix::DecodeCp1251(Cp1251Text());
    return text;
}

// Output sizes in bytes, for the memcpy of the same amount.
std::map<std::string, std::size_t>& OutputBytes() {
    static std::map<std::string, std::size_t> sizes;
    return sizes;
}

void BM_ByteRule(benchmark::State& state) {
    const vedomix::ByteTransliterator rule(vedomix::DefaultTable);
    const std::string& in = Cp1251Text();
    const std::size_t room = vedomix::ByteTransliterator::MaxOutputSize(in.size());
    std::unique_ptr<unsigned char[]> out(new unsigned char[room]);
    std::memset(out.get(), 0, room);  // as for the memcpy: no page faults timed
    std::size_t n = 0;
    for (auto _ : state) {
        n = rule.Translate(reinterpret_cast<const unsigned char*>(in.data()), in.size(), out.get());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    OutputBytes()["core"] = n;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_UnicodeRule(benchmark::State& state) {
    const vedomix::UnicodeTransliterator rule(vedomix::DefaultTable);
    const std::u16string& in = Utf16Text();
    const std::size_t room = vedomix::UnicodeTransliterator::MaxOutputSize(in.size());
    std::unique_ptr<char16_t[]> out(new char16_t[room]);
    std::memset(out.get(), 0, room * sizeof(char16_t));
    std::size_t n = 0;
    for (auto _ : state) {
        n = rule.Translate(in.data(), in.size(), out.get());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    OutputBytes()["unicode"] = 2 * n;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size() * 2));
}

void BM_Utf8Rule(benchmark::State& state) {
    const vedomix::Utf8Transliterator rule(vedomix::DefaultTable);
    const std::string& in = Utf8Text();
    const std::size_t room = vedomix::Utf8Transliterator::MaxOutputSize(in.size());
    std::unique_ptr<unsigned char[]> out(new unsigned char[room]);
    std::memset(out.get(), 0, room);
    std::size_t n = 0;
    for (auto _ : state) {
        n = rule.Translate(reinterpret_cast<const unsigned char*>(in.data()), in.size(), out.get(),
                           true)
                .produced;
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    OutputBytes()["utf8"] = n;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// A memcpy of as many bytes as the named rule wrote, between two buffers of
// their own (touched first, so no page faults are timed).
void Memcpy(benchmark::State& state, const char* of) {
    const std::size_t n = OutputBytes()[of];
    std::unique_ptr<char[]> from(new char[n]);
    std::unique_ptr<char[]> to(new char[n]);
    std::memset(from.get(), 'x', n);
    std::memset(to.get(), 0, n);
    for (auto _ : state) {
        std::memcpy(to.get(), from.get(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Each rule runs before its memcpy, which needs the rule's output size.
    const struct {
        const char* figure;
        void (*rule)(benchmark::State&);
    } rules[] = {{"core", BM_ByteRule}, {"unicode", BM_UnicodeRule}, {"utf8", BM_Utf8Rule}};
    for (const auto& r : rules) {
        const std::string name = std::string("rule_") + r.figure;
        benchmark::RegisterBenchmark(name.c_str(), r.rule)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5)
            ->Repetitions(3);
        benchmark::RegisterBenchmark(
            (std::string("memcpy_") + r.figure).c_str(),
            [figure = r.figure](benchmark::State& s) { Memcpy(s, figure); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5)
            ->Repetitions(3);
    }
    vedomix::bench::BestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& r : rules) {
        const auto rule = reporter.best.find(std::string("rule_") + r.figure);
        const auto copy = reporter.best.find(std::string("memcpy_") + r.figure);
        if (rule == reporter.best.end() || copy == reporter.best.end() || copy->second <= 0) {
            continue;
        }
        std::printf("%s_vs_memcpy: %.2f\n", r.figure, rule->second / copy->second);
        std::printf("%s_100MB_ms: %.1f\n", r.figure, rule->second);
        std::printf("%s_memcpy_ms: %.1f\n", r.figure, copy->second);
    }
    benchmark::Shutdown();
    return 0;
}
