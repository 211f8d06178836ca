// Every transliteration system over 20 MB of Russian prose (the test fixture
// repeated), UTF-8 and UTF-16, and the way back (on 2 MB of it) where a system has
// one; and the apostrophe rule of uk and be on 100 MB of English with apostrophes
// and on 100 MB of apostrophes alone. Prints "name: value" lines after the usual
// report: the best time of each in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/best_reporter.h"
#include "core/system.h"
#include "core/textfile.h"

namespace {

std::string Repeat(const std::string& piece, std::size_t size) {
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() < size) {
        text += piece;
    }
    return text;
}

const std::string& Prose() {
    static const std::string text = [] {
        std::ifstream file(VEDOMIX_SOURCE_DIR "/tests/core/fixtures/prose-ru.txt",
                           std::ios::binary);
        std::ostringstream s;
        s << file.rdbuf();
        if (s.str().empty()) {
            std::fprintf(stderr, "bench_systems: cannot read the prose fixture\n");
            std::exit(2);
        }
        return Repeat(s.str(), 20u << 20);
    }();
    return text;
}

const std::u16string& Prose16() {
    static const std::u16string text = vedomix::DecodeUtf8(Prose());
    return text;
}

void Utf8(benchmark::State& state, const vedomix::Transliterator* system, const std::string* in) {
    std::string out(system->MaxUtf8Output(in->size()), '\0');
    for (auto _ : state) {
        const std::size_t n =
            system->TranslateUtf8(reinterpret_cast<const unsigned char*>(in->data()), in->size(),
                                  reinterpret_cast<unsigned char*>(out.data()));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->size()));
}

void Utf16(benchmark::State& state, const vedomix::Transliterator* system) {
    for (auto _ : state) {
        const std::u16string out = system->Translate(Prose16());
        benchmark::DoNotOptimize(out.data());
    }
}

void Back(benchmark::State& state, const vedomix::Transliterator* system,
          const std::u16string* latin) {
    for (auto _ : state) {
        const std::u16string out = system->Reverse(*latin);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::unique_ptr<vedomix::Transliterator>> systems;
    std::vector<std::unique_ptr<std::u16string>> latin;
    const std::string english =
        Repeat("Don't panic: it's the user's choice, isn't it? O'Brien's cat won't. ", 100u << 20);
    const std::string apostrophes(100u << 20, '\'');
    std::vector<std::string> names;
    auto add = [&](const std::string& name, auto&& function) {
        names.push_back(name);
        benchmark::RegisterBenchmark(name.c_str(), function)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2)
            ->Repetitions(3);
    };
    for (const vedomix::SystemData& data : vedomix::Systems()) {
        systems.push_back(std::make_unique<vedomix::Transliterator>(data));
        const vedomix::Transliterator* system = systems.back().get();
        // bench/run keeps lines of letters, digits, "_" and "." only.
        std::string name(data.name);
        std::replace(name.begin(), name.end(), '-', '_');
        add("system_" + name + "_utf8_20MB",
            [system](benchmark::State& s) { Utf8(s, system, &Prose()); });
        add("system_" + name + "_utf16_20MB", [system](benchmark::State& s) { Utf16(s, system); });
        if (system->reverse() != vedomix::ReverseKind::None) {
            latin.push_back(std::make_unique<std::u16string>(
                system->Translate(std::u16string_view(Prose16()).substr(0, 2u << 20))));
            const std::u16string* text = latin.back().get();
            add("system_" + name + "_reverse_2MB",
                [system, text](benchmark::State& s) { Back(s, system, text); });
        }
        if (system->reverse() == vedomix::ReverseKind::Exact) {
            // Hard and soft signs take their case from their neighbours.
            latin.push_back(std::make_unique<std::u16string>(
                system->Translate(std::u16string(1u << 20, u'Ь') + u"а")));
            const std::u16string* signs = latin.back().get();
            add("system_" + name + "_reverse_signs_1M",
                [system, signs](benchmark::State& s) { Back(s, system, signs); });
        }
        if (name == "uk" || name == "be") {
            add("system_" + name + "_english_apostrophes_100MB",
                [system, &english](benchmark::State& s) { Utf8(s, system, &english); });
            add("system_" + name + "_apostrophes_only_100MB",
                [system, &apostrophes](benchmark::State& s) { Utf8(s, system, &apostrophes); });
        }
    }
    vedomix::bench::BestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string& name : names) {
        const auto found = reporter.best.find(name);
        if (found != reporter.best.end()) {
            std::printf("%s_ms: %.1f\n", name.c_str(), found->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
