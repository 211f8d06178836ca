// The way back: Latin text read into Cyrillic by the longest text that
// matches, with each system's own rules and the exact systems' marks.
#include <algorithm>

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
    reverseKind = !distinct || source->noWayBack ? ReverseKind::None
                  : exact                        ? ReverseKind::Exact
                                                 : ReverseKind::LongestMatch;
}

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
          text_(FromUtf16(text)) {}

    std::u32string Run(std::size_t& unread);

private:
    struct Match {
        std::size_t length = 0;  // 0: no text of the system starts here
        char32_t letter = 0;     // small
        std::u32string text;     // small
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
    Match match;
    for (std::size_t length = std::min(system_.longestReading, text_.size() - at); length > 0;
         --length) {
        const std::u32string key = Lower(std::u32string_view(text_).substr(at, length));
        const auto found = system_.readings.find(key);
        if (found == system_.readings.end()) {
            continue;
        }
        // A sign written as ASCII punctuation (" or ') is a sign only
        // after a letter, and the hard sign only between letters: quotes
        // stay quotes.
        const bool punctuation = std::all_of(
            key.begin(), key.end(), [](char32_t t) { return t < 0x80 && !IsCased(KindOf(t)); });
        if (!exact_ && punctuation &&
            (at == 0 || !LetterAt(at - 1) || (found->second == U'ъ' && !LetterAt(at + length)))) {
            continue;
        }
        match.length = length;
        match.letter = found->second;
        match.text = key;
        return match;
    }
    return match;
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
            (next.length > 0 && system_.IsSign(next.letter))) {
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
    const auto only = system_.onlyAfter.find(match.text);
    if (only != system_.onlyAfter.end() && IsCyrillic(context_) &&
        only->second.find(context_) == std::u32string::npos &&
        only->second.find(kAfterApostrophe) != std::u32string::npos) {
        out_.push_back(U'\'');  // the one place the rules allow this text here
    }
    const bool capitalBefore = lastCapital_;
    bool capital = false;
    if (system_.IsSign(match.letter)) {
        capital = SignIsCapital(at + match.length) != flipCase;
    } else {
        capital = KindOf(text_[at]) == Kind::Upper;
        lastCapital_ = capital;
    }
    out_.push_back(capital ? ToUpper(match.letter) : match.letter);
    context_ = match.letter;
    const auto sign = system_.signAfter.find(match.text);
    if (sign != system_.signAfter.end()) {
        // The sign goes up with a capital in a word in capitals only.
        out_.push_back(capital && capitalBefore ? ToUpper(sign->second) : sign->second);
        context_ = sign->second;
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
