#include "cli/informal_run.h"

#include <sched.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/informal.h"
#include "core/rule.h"
#include "core/translit_cut.h"
#include "core/translit_utf8.h"

namespace vedomix {
namespace {

// The reads a block is made of: a block ends at white space (where the way
// back may cut, core/translit_cut.h), so no word and no UTF-8 sequence is
// cut; what the reader learns of the spelling carries over from block to block.
constexpr std::size_t kBlock = 128 * 1024;

}  // namespace

InformalFilter::InformalFilter(Encoding from, Encoding to) : from_(from), to_(to) {
    std::string why;
    const std::string dataPath = informal::DataPath();
    dictionary_ = informal::Dictionary::Open(dataPath, &why);
    if (!dictionary_) {
        throw std::runtime_error("cannot read the informal reader's data '" + dataPath +
                                 "': " + why);
    }
}

InformalFilter::~InformalFilter() = default;

void InformalFilter::Run(const Reader& read, const Writer& write, Counts& counts) {
    const PieceCuts cuts(PieceBytesOf(from_), true);
    // The input as blocks, each cut after white space.
    bool ended = false;
    std::string pending;
    std::string buffer(kBlock, '\0');
    const auto next = [&](std::string& block) {
        while (!ended && pending.size() < kBlock) {
            const std::size_t got =
                read(reinterpret_cast<unsigned char*>(buffer.data()), buffer.size());
            ended = got == 0;
            pending.append(buffer.data(), got);
        }
        if (pending.empty()) {
            return false;
        }
        std::size_t cut = pending.size();
        if (!ended) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(pending.data());
            cut = cuts.Last(bytes, pending.size());
            if (cut == 0) {
                // No white space in a block: no word at all, cut where a
                // character ends.
                cut = from_ == Encoding::Utf8 ? CompleteUtf8Prefix(bytes, pending.size())
                                              : pending.size();
            }
        }
        block.assign(pending, 0, cut);
        pending.erase(0, cut);
        return true;
    };

    struct BlockCounts {
        std::size_t malformed = 0;
        std::size_t substituted = 0;
    };
    const auto readBlock = [&](informal::Reader& reader, const std::string& block,
                               BlockCounts& found) {
        return informal::ReadBytes(reader, block, from_, to_, found.malformed, found.substituted);
    };

    // The first block teaches the spelling; every later block starts from
    // what it taught, so blocks can be read side by side on every processor
    // the filter may use and the reading is the same however many there are.
    // The readers share one cache of the words looked up; six at most keep
    // the blocks in flight within the memory the filter may take.
    BlockCounts total;
    informal::WordCache cache;
    informal::Reader first(*dictionary_, &cache);
    std::string block;
    if (next(block)) {
        const std::string out = readBlock(first, block, total);
        write(reinterpret_cast<const unsigned char*>(out.data()), out.size());
    }
    const informal::Reader::Habits habits = first.habits();
    cpu_set_t cpus;
    std::size_t threads = 1;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        threads = static_cast<std::size_t>(std::max(1, CPU_COUNT(&cpus)));
    }
    threads = std::min<std::size_t>(threads, 6);
    std::vector<std::unique_ptr<informal::Reader>> readers;
    std::vector<std::string> blocks, outs;
    std::vector<BlockCounts> found;
    for (;;) {
        blocks.clear();
        while (blocks.size() < threads && next(block)) {
            blocks.push_back(std::move(block));
        }
        if (blocks.empty()) {
            break;
        }
        while (readers.size() < blocks.size()) {
            readers.push_back(std::make_unique<informal::Reader>(*dictionary_, &cache));
        }
        outs.assign(blocks.size(), {});
        found.assign(blocks.size(), {});
        const auto work = [&](std::size_t k) {
            readers[k]->SetHabits(habits);
            outs[k] = readBlock(*readers[k], blocks[k], found[k]);
        };
        std::vector<std::thread> running;
        for (std::size_t k = 1; k < blocks.size(); ++k) {
            running.emplace_back(work, k);
        }
        work(0);
        for (std::thread& t : running) {
            t.join();
        }
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            write(reinterpret_cast<const unsigned char*>(outs[k].data()), outs[k].size());
            total.malformed += found[k].malformed;
            total.substituted += found[k].substituted;
        }
    }
    counts.malformed += total.malformed;
    counts.substituted += total.substituted;
}

}  // namespace vedomix
