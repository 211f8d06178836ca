// vedomix-translit --reverse without a system: informal Latin back into
// Russian through the word-level reader (core/informal.h). The inputs, the
// output and the warnings are the filter's own, as for every other rule.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "core/rule.h"
#include "core/textfile.h"

namespace vedomix {

namespace informal {
class Dictionary;
}

class InformalFilter {
public:
    // Fills the buffer with what the next read of the inputs gives, all of
    // them in turn; 0 once every one has ended.
    using Reader = std::function<std::size_t(unsigned char*, std::size_t)>;
    using Writer = std::function<void(const unsigned char*, std::size_t)>;

    // Maps the reader's data; throws std::runtime_error with the message
    // for standard error when it cannot.
    InformalFilter(Encoding from, Encoding to);
    ~InformalFilter();
    InformalFilter(const InformalFilter&) = delete;
    InformalFilter& operator=(const InformalFilter&) = delete;

    // Reads everything `read` gives and writes the Russian reading; adds the
    // malformed UTF-8 it read and the characters 1251 lacks to `counts`.
    void Run(const Reader& read, const Writer& write, Counts& counts);

private:
    Encoding from_;
    Encoding to_;
    std::unique_ptr<informal::Dictionary> dictionary_;
};

}  // namespace vedomix
