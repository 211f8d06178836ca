#include "ui/compacttext.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <new>
#include <thread>

#include "core/packedtext.h"

namespace vedomix {
namespace {

constexpr int kPiece = 1 << 18;  // a few in flight on the workers stay small

std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.constData()),
            static_cast<std::size_t>(text.size())};
}

// A few pieces at a time, so that what waits for a worker stays small.
std::size_t Workers() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4); }

QByteArray Uncompress(const QByteArray& compressed) {
    QByteArray bytes = qUncompress(compressed);
    // The piece's size leads it; qUncompress says no more than "empty" when
    // it runs out of memory.
    if (bytes.isEmpty() && compressed.size() >= 4 &&
        (compressed[0] | compressed[1] | compressed[2] | compressed[3]) != 0) {
        throw std::bad_alloc();
    }
    return bytes;
}

QByteArray Compress(const std::string& bytes) {
    // The fastest level: this is done on every step, read back seldom.
    QByteArray compressed = qCompress(reinterpret_cast<const uchar*>(bytes.data()),
                                      static_cast<qsizetype>(bytes.size()), 1);
    compressed.squeeze();  // made with room for the worst case
    return compressed;
}

}  // namespace

void ForEachRawPiece(const QTextDocument* doc, const std::function<void(const QString&)>& f) {
    const int end = doc->characterCount() - 1;  // not the final separator
    QTextCursor cursor(const_cast<QTextDocument*>(doc));
    for (int start = 0; start < end; start += kPiece) {
        cursor.setPosition(start);
        cursor.setPosition(std::min(end, start + kPiece), QTextCursor::KeepAnchor);
        f(cursor.selectedText());
    }
}

void TCompactText::Builder::CollectOne() {
    done_.push_back(running_.front().get());
    running_.pop_front();
}

void TCompactText::Builder::Add(std::function<std::string()> make) {
    if (running_.size() >= Workers()) {
        CollectOne();
    }
    running_.push_back(
        std::async(std::launch::async, [make = std::move(make)] { return Compress(make()); }));
}

void TCompactText::Builder::Add(std::string bytes) {
    Add([bytes = std::move(bytes)] { return bytes; });
}

TCompactText TCompactText::Builder::Finish() {
    while (!running_.empty()) {
        CollectOne();
    }
    TCompactText result;
    result.pieces_ = std::move(done_);
    done_.clear();
    return result;
}

TCompactText TCompactText::Of(const QTextDocument* doc) {
    // The editor is read on this thread, piece by piece; the workers pack.
    Builder builder;
    ForEachRawPiece(doc, [&](const QString& piece) {
        builder.Add([piece] {
            std::string packed;
            PackText(View(piece), packed);
            return packed;
        });
    });
    return builder.Finish();
}

void TCompactText::ForEachBytes(const std::function<void(std::string_view)>& f) const {
    // The next few pieces are uncompressed on workers while this one is used.
    std::deque<std::future<QByteArray>> ahead;
    std::size_t next = 0;
    const auto fill = [&] {
        for (; next < pieces_.size() && ahead.size() < Workers(); ++next) {
            ahead.push_back(
                std::async(std::launch::async, [this, next] { return Uncompress(pieces_[next]); }));
        }
    };
    fill();
    while (!ahead.empty()) {
        const QByteArray bytes = ahead.front().get();
        ahead.pop_front();
        fill();
        f(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
}

void TCompactText::ForEachPiece(const std::function<void(const QString&)>& put) const {
    ForEachBytes([&](std::string_view packed) {
        QString piece(static_cast<qsizetype>(UnpackedSize(packed)), Qt::Uninitialized);
        UnpackText(packed, reinterpret_cast<char16_t*>(piece.data()));
        put(piece);
    });
}

std::size_t TCompactText::bytes() const {
    std::size_t total = 0;
    for (const QByteArray& piece : pieces_) {
        total += static_cast<std::size_t>(piece.size());
    }
    return total;
}

}  // namespace vedomix
