// Renders the application icon's SVG into the PNG sizes of the hicolor
// theme, for the panels and docks that take no SVG; or, with --cpp, into a
// C++ source of the pixels the window icon is given at start-up, drawn as the
// program draws its icons. Run at build time.
// Usage: render_icon SVG OUT_FOLDER SIZE...      (writes OUT_FOLDER/SIZE.png)
//        render_icon --cpp SVG OUT_FILE SIZE...  (writes OUT_FILE)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ui/svgdraw.h"

namespace {

// The pictures as arrays of ARGB32 premultiplied pixels, row after row.
bool WriteCpp(QSvgRenderer& svg, const char* path, const std::vector<int>& sizes) {
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        return false;
    }
    std::fprintf(out,
                 "// Drawn from the application icon's SVG by render_icon at build time.\n"
                 "#include <cstdint>\n\n#include \"ui/svgicon.h\"\n\nnamespace vedomix {\n"
                 "namespace {\n");
    for (const int size : sizes) {
        const QImage image = vedomix::DrawSvg(svg, QSize(size, size));
        std::fprintf(out, "constexpr std::uint32_t kPixels%d[] = {", size);
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x) {
                std::fprintf(out, "%s0x%08x,", (y * size + x) % 8 == 0 ? "\n    " : " ",
                             static_cast<unsigned>(row[x]));
            }
        }
        std::fprintf(out, "\n};\n");
    }
    std::fprintf(out, "}  // namespace\n\nextern const DrawnPicture kAppIconPictures[] = {\n");
    for (const int size : sizes) {
        std::fprintf(out, "    {%d, kPixels%d},\n", size, size);
    }
    std::fprintf(out,
                 "};\nextern const int kAppIconPictureCount = %zu;\n\n}  // namespace vedomix\n",
                 sizes.size());
    const bool written = std::ferror(out) == 0;
    return std::fclose(out) == 0 && written;
}

// A build runs in no session: without a usable XDG_RUNTIME_DIR, Qt's start-up
// makes a runtime folder of its own in the system temporary folder and leaves
// it there. This one, owner-only beside the output, goes when the drawing is
// done.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::filesystem::path& beside) {
        std::string name = (beside / ".render_icon-XXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr) {
            path_ = name;
            ::setenv("XDG_RUNTIME_DIR", name.c_str(), 1);
        }
    }
    ~RuntimeFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::filesystem::path path_;
};

}  // namespace

int main(int argc, char* argv[]) {
    const bool cpp = argc > 1 && std::strcmp(argv[1], "--cpp") == 0;
    const int first = cpp ? 2 : 1;
    if (argc < first + 3) {
        std::fprintf(stderr,
                     "usage: render_icon SVG OUT_FOLDER SIZE...\n"
                     "       render_icon --cpp SVG OUT_FILE SIZE...\n");
        return 2;
    }
    // Made before the application and removed after it.
    std::error_code noCwd;
    std::filesystem::path out = std::filesystem::absolute(argv[first + 1], noCwd);
    if (noCwd) {
        out = argv[first + 1];
    }
    const RuntimeFolder runtime(cpp ? out.parent_path() : out);
    // Only images are drawn: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[first]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", argv[first]);
        return 1;
    }
    std::vector<int> sizes;
    for (int i = first + 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "render_icon: bad size %s\n", argv[i]);
            return 2;
        }
        sizes.push_back(size);
    }
    if (cpp) {
        if (!WriteCpp(svg, argv[first + 1], sizes)) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", argv[first + 1]);
            return 1;
        }
        return 0;
    }
    for (const int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter);
        }
        const QString path =
            QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(argv[first + 1])).arg(size);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
