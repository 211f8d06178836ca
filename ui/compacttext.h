// A big text held small outside the editor: pieces of about a million
// characters, compressed on worker threads. An undo step keeps the text it
// puts back this way (packed by core/packedtext.h), and Translate its
// translation until the editor takes it, so that a big document is never
// held a second time whole.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <vector>

class QTextDocument;

namespace vedomix {

class TCompactText {
public:
    // Gathers the pieces in order, each made and compressed on a worker.
    class Builder {
    public:
        // make() runs on a worker and gives the piece's bytes.
        void Add(std::function<std::string()> make);
        void Add(std::string bytes);
        TCompactText Finish();

    private:
        void CollectOne();
        std::deque<std::future<QByteArray>> running_;
        std::vector<QByteArray> done_;
    };

    TCompactText() = default;
    // The document's raw text (U+2029 between lines), packed.
    static TCompactText Of(const QTextDocument* doc);

    // Calls f(bytes) with each piece's bytes, in order.
    void ForEachBytes(const std::function<void(std::string_view)>& f) const;
    // For a text made by Of: calls put(piece) with the pieces of the text.
    void ForEachPiece(const std::function<void(const QString&)>& put) const;

    std::size_t bytes() const;

private:
    std::vector<QByteArray> pieces_;
};

// Calls f(piece) for consecutive pieces of the document's raw text, with no
// copy of all of it.
void ForEachRawPiece(const QTextDocument* doc, const std::function<void(const QString&)>& f);

}  // namespace vedomix
