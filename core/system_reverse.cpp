// The way back: Latin text read into Cyrillic by the longest text that
// matches, with each system's own rules and the exact systems' marks.
#include <algorithm>
#include <stdexcept>

#include "core/system_impl.h"

namespace vedomix {

using namespace system_detail;

void Transliterator::Impl::PrepareWayBack() {
    if (source == nullptr) {
        return;  // tables are not read back
    }
    bool distinct = true;
    for (std::size_t k = 0; k < kCount; ++k) {
        const char32_t c = kFirst + static_cast<char32_t>(k);
        if ((flags[k] & kCovered) == 0 || lowerOf[k] != c) {
            continue;
        }
        const std::u32string key = Lower(texts[k].lower);
        if (key.empty() || readings.count(key) != 0) {
            distinct = false;
            continue;
        }
        readings[key] = c;
        longestReading = std::max(longestReading, key.size());
    }
    // The texts that context rules give a letter read back to it as well,
    // where no letter has that text of its own.
    std::map<std::u32string, char32_t> fromRules;
    for (std::size_t k = 0; k < kCount; ++k) {
        const char32_t letter = kFirst + static_cast<char32_t>(k);
        for (const auto* rules : {&after[k], &before[k]}) {
            for (const ContextRule& r : *rules) {
                const std::u32string key = Lower(r.text.lower);
                if (key.empty() || key.find(kReverseSeparator) != std::u32string::npos) {
                    continue;
                }
                if (readings.count(key) == 0) {
                    readings[key] = letter;
                    fromRules[key] = letter;
                    longestReading = std::max(longestReading, key.size());
                }
                if (fromRules.count(key) == 0 || fromRules[key] != letter) {
                    continue;
                }
                if (rules == &after[k]) {
                    onlyAfter[key].push_back(r.context);
                    continue;
                }
                // A letter before a sign that the rules then drop: the text
                // stands for both ("ль" is "ĺ").
                for (const ContextRule& a : after[Index(r.context)]) {
                    if (a.context == letter && a.text.lower.empty()) {
                        signAfter[key] = r.context;
                    }
                }
            }
        }
    }
    if (!apostrophe) {
        onlyAfter.clear();  // nothing to write back where the rules do not fit
    }
    if (exact) {
        escaped = {kReverseSeparator, kCaseMark};
        for (const auto& [text, letter] : readings) {
            for (char32_t t : text) {
                if (!IsCased(KindOf(t)) && !Escaped(t)) {
                    escaped.push_back(t);
                }
            }
        }
    }
    if (longestReading > kLongestReading) {
        throw std::logic_error("a system's text is too long to read back");
    }
    for (const auto& [text, letter] : readings) {
        ReadingTree::Reading& reading = readingTree.Add(text);
        reading.letter = letter;
        reading.punctuation = std::all_of(
            text.begin(), text.end(), [](char32_t t) { return t < 0x80 && !IsCased(KindOf(t)); });
        if (const auto sign = signAfter.find(text); sign != signAfter.end()) {
            reading.signAfter = sign->second;
        }
        if (const auto only = onlyAfter.find(text); only != onlyAfter.end()) {
            reading.onlyAfterRules = true;
            reading.onlyAfter = only->second;
        }
    }
    reverseKind = !distinct || source->noWayBack ? ReverseKind::None
                  : exact                        ? ReverseKind::Exact
                                                 : ReverseKind::LongestMatch;
}

namespace {

// The length of the longest reading that `text` (small letters) starts with.
std::size_t LongestReading(const std::map<std::u32string, char32_t>& readings, std::size_t longest,
                           const std::u32string& text) {
    std::size_t best = 0;
    for (std::size_t length = 1; length <= longest && length <= text.size(); ++length) {
        if (readings.count(text.substr(0, length)) != 0) {
            best = length;
        }
    }
    return best;
}

}  // namespace

// Numbers every form of every text in small letters, and tells for each two
// whether the way back would read them written together as something else
// than the first, then the second.
void Transliterator::Impl::PrepareJoins() {
    std::map<std::u32string, std::uint8_t> numbers;
    std::vector<std::u32string> byNumber(1);  // 0: the empty text
    auto number = [&](const std::u32string& text) -> std::uint8_t {
        const std::u32string key = Lower(text);
        if (key.empty()) {
            return 0;
        }
        const auto [at, added] = numbers.emplace(key, static_cast<std::uint8_t>(byNumber.size()));
        if (added) {
            if (byNumber.size() > 0xFF) {
                throw std::logic_error("an exact system has too many texts");
            }
            byNumber.push_back(key);
        }
        return at->second;
    };
    auto numberForms = [&](CasedText& text) {
        text.join = {number(text.lower), number(text.title), number(text.upper)};
    };
    for (std::size_t k = 0; k < kCount; ++k) {
        numberForms(texts[k]);
        for (auto* rules : {&after[k], &before[k]}) {
            for (ContextRule& r : *rules) {
                numberForms(r.text);
            }
        }
        plainJoin[k] = texts[k].join[(flags[k] & kUpper) != 0 ? kTitleForm : kLowerForm];
    }
    joinCount = byNumber.size();
    runTogether.assign(joinCount * joinCount, 0);
    for (std::size_t a = 1; a < joinCount; ++a) {
        for (std::size_t b = 0; b < joinCount; ++b) {
            const std::u32string& first = byNumber[a];
            runTogether[a * joinCount + b] =
                LongestReading(readings, longestReading, first + byNumber[b]) != first.size();
        }
    }
}

namespace system_detail {

ReadingTree::Reading& ReadingTree::Add(std::u32string_view text) {
    int node = kRoot;
    for (char32_t c : text) {
        int next = Next(node, c);
        if (next < 0) {
            if ((edgeCount_ + 1) * 2 > edges_.size()) {
                Grow();
            }
            next = static_cast<int>(nodes_.size());
            nodes_.emplace_back();
            const std::uint64_t key = Key(node, c);
            std::size_t slot = Slot(key);
            while (edges_[slot].key != 0) {
                slot = (slot + 1) & (edges_.size() - 1);
            }
            edges_[slot] = {key, next};
            ++edgeCount_;
        }
        node = next;
    }
    Node& end = nodes_[static_cast<std::size_t>(node)];
    if (end.reading < 0) {
        end.reading = static_cast<int>(readings_.size());
        readings_.emplace_back();
    }
    return readings_[static_cast<std::size_t>(end.reading)];
}

int ReadingTree::Next(int node, char32_t c) const {
    const std::uint64_t key = Key(node, c);
    for (std::size_t slot = Slot(key);; slot = (slot + 1) & (edges_.size() - 1)) {
        if (edges_[slot].key == key) {
            return edges_[slot].child;
        }
        if (edges_[slot].key == 0) {
            return -1;
        }
    }
}

void ReadingTree::Grow() {
    std::vector<Edge> old(edges_.size() * 2);
    old.swap(edges_);
    for (const Edge& e : old) {
        if (e.key != 0) {
            std::size_t slot = Slot(e.key);
            while (edges_[slot].key != 0) {
                slot = (slot + 1) & (edges_.size() - 1);
            }
            edges_[slot] = e;
        }
    }
}

}  // namespace system_detail

namespace {

bool IsLatinLetter(char32_t c) {
    return (c < 0x80 && IsCased(KindOf(c))) ||
           (((c >= 0xC0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF)) &&
            letters::IsLetter(KindOf(c)));
}

// One pass over a Latin text.
class WayBack {
public:
    WayBack(const Transliterator::Impl& system, std::u16string_view text)
        : system_(system),
          exact_(system.reverseKind == ReverseKind::Exact),
          text_(FromUtf16(text)) {
        out_.reserve(text_.size());
    }

    std::u32string Run(std::size_t& unread);

private:
    struct Match {
        std::size_t length = 0;  // 0: no text of the system starts here
        const ReadingTree::Reading* reading = nullptr;
    };

    bool LetterAt(std::size_t at) const {
        return at < text_.size() && letters::IsLetter(KindOf(text_[at]));
    }
    bool EscapeAt(std::size_t at) const {
        return exact_ && at + 1 < text_.size() && text_[at] == kReverseSeparator &&
               text_[at + 1] == kReverseSeparator;
    }
    Match LongestAt(std::size_t at) const;
    bool SignIsCapital(std::size_t after);
    void PassCharacter(char32_t c);
    void WriteLetter(const Match& match, std::size_t at, bool flipCase);

    const Transliterator::Impl& system_;
    const bool exact_;
    const std::u32string text_;
    std::u32string out_;
    // What the letters written back tell the next one, as on the way out.
    char32_t context_ = kAtStart;
    bool lastCapital_ = false;  // the case of the last letter of this word written back
    struct {
        std::size_t from = 1, stop = 0;  // where the last scan for a sign's case ran
        bool capital = false;
    } signScan_;
};

WayBack::Match WayBack::LongestAt(std::size_t at) const {
    // Every reading that starts here, shortest first: the longest that fits
    // wins. A reading has one at each of its lengths at most.
    const ReadingTree::Reading* found[kLongestReading];
    std::size_t lengths[kLongestReading];
    std::size_t count = 0;
    int node = ReadingTree::kRoot;
    const std::size_t longest = std::min(system_.longestReading, text_.size() - at);
    for (std::size_t length = 1; length <= longest; ++length) {
        node = system_.readingTree.Next(node, ToLower(text_[at + length - 1]));
        if (node < 0) {
            break;
        }
        if (const ReadingTree::Reading* reading = system_.readingTree.At(node)) {
            found[count] = reading;
            lengths[count++] = length;
        }
    }
    while (count > 0) {
        --count;
        const Match match{lengths[count], found[count]};
        // A sign written as ASCII punctuation (" or ') is a sign only
        // after a letter, and the hard sign only between letters: quotes
        // stay quotes.
        if (!exact_ && match.reading->punctuation &&
            (at == 0 || !LetterAt(at - 1) ||
             (match.reading->letter == U'ъ' && !LetterAt(at + match.length)))) {
            continue;
        }
        return match;
    }
    return {};
}

// A sign has no case of its own: the next cased letter of the word tells it,
// else the letter before.
// The signs of one run share the answer, found once for the run.
bool WayBack::SignIsCapital(std::size_t after) {
    if (after >= signScan_.from && after <= signScan_.stop) {
        return signScan_.capital;
    }
    std::size_t at = after;
    bool capital = lastCapital_;
    while (at < text_.size()) {
        const char32_t c = text_[at];
        if (EscapeAt(at)) {
            break;
        }
        const Match next = LongestAt(at);
        if (c == kReverseSeparator || c == kCaseMark ||
            (next.length > 0 && system_.IsSign(next.reading->letter))) {
            at += next.length > 0 ? next.length : 1;
            continue;
        }
        // Only the letters written back count where the way out was exact.
        if (IsCased(KindOf(c)) && (!exact_ || next.length > 0)) {
            capital = KindOf(c) == Kind::Upper;
        }
        break;
    }
    signScan_ = {after, at, capital};
    return capital;
}

void WayBack::PassCharacter(char32_t c) {
    const Kind k = KindOf(c);
    // Where the way out was exact, anything that is not a letter written
    // back ends the stretch whose case a sign takes.
    if (exact_ || !letters::IsLetter(k)) {
        lastCapital_ = false;
    }
    context_ = k == Kind::Mark          ? context_
               : k == Kind::Apostrophe  ? (context_ == kAtStart ? kAtStart : kAfterApostrophe)
               : letters::IsWordPart(k) ? kAfterOther
                                        : kAtStart;
    out_.push_back(c);
}

void WayBack::WriteLetter(const Match& match, std::size_t at, bool flipCase) {
    const ReadingTree::Reading& reading = *match.reading;
    if (reading.onlyAfterRules && IsCyrillic(context_) &&
        reading.onlyAfter.find(context_) == std::u32string::npos &&
        reading.onlyAfter.find(kAfterApostrophe) != std::u32string::npos) {
        out_.push_back(U'\'');  // the one place the rules allow this text here
    }
    const bool capitalBefore = lastCapital_;
    bool capital = false;
    if (system_.IsSign(reading.letter)) {
        capital = SignIsCapital(at + match.length) != flipCase;
    } else {
        capital = KindOf(text_[at]) == Kind::Upper;
        lastCapital_ = capital;
    }
    out_.push_back(capital ? ToUpper(reading.letter) : reading.letter);
    context_ = reading.letter;
    if (reading.signAfter != 0) {
        // The sign goes up with a capital in a word in capitals only.
        out_.push_back(capital && capitalBefore ? ToUpper(reading.signAfter) : reading.signAfter);
        context_ = reading.signAfter;
    }
}

std::u32string WayBack::Run(std::size_t& unread) {
    const std::size_t n = text_.size();
    std::size_t at = 0;
    while (at < n) {
        if (exact_ && text_[at] == kReverseSeparator) {
            if (EscapeAt(at) && at + 2 < n) {
                out_.push_back(text_[at + 2]);  // an escaped character
                lastCapital_ = false;
                at += 3;
            } else {
                ++at;
            }
            continue;
        }
        bool flipCase = false;
        if (exact_ && text_[at] == kCaseMark && at + 1 < n) {
            flipCase = true;
            ++at;
        }
        const Match match = LongestAt(at);
        if (match.length == 0) {
            if (IsLatinLetter(text_[at])) {
                ++unread;
            }
            PassCharacter(text_[at]);
            ++at;
            continue;
        }
        WriteLetter(match, at, flipCase);
        at += match.length;
    }
    return std::move(out_);
}

}  // namespace

std::u16string Transliterator::Reverse(std::u16string_view text, std::size_t* leftOver) const {
    if (impl_->reverseKind == ReverseKind::None) {
        return std::u16string(text);
    }
    std::size_t unread = 0;  // Latin letters that no text begins with
    const std::u32string out = WayBack(*impl_, text).Run(unread);
    if (leftOver != nullptr) {
        *leftOver += unread;
    }
    return ToUtf16(out);
}

}  // namespace vedomix
