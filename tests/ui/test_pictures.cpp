// Every toolbar picture reads on a light and on a dark window: rendered onto
// each background, enough of its drawn pixels stand out from it. A black
// shape on a dark toolbar, or a navy one, counts for nothing there; an outline
// or a colour of middle brightness reads on both.
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "ui/svgicon.h"

namespace {

// WCAG relative luminance and contrast ratio.
double Luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The share of the picture's drawn pixels that contrast with `background`
// by at least `ratio`, rendered at `size` pixels.
double LegibleShare(QSvgRenderer& svg, QColor background, int size, double ratio) {
    QImage alone(size, size, QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::transparent);
    {
        QPainter p(&alone);
        svg.render(&p);
    }
    QImage onBackground(size, size, QImage::Format_RGB32);
    onBackground.fill(background);
    {
        QPainter p(&onBackground);
        svg.render(&p);
    }
    int drawn = 0;
    int legible = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (qAlpha(alone.pixel(x, y)) < 128) {
                continue;
            }
            ++drawn;
            legible += Contrast(onBackground.pixel(x, y), background.rgb()) >= ratio;
        }
    }
    return drawn == 0 ? 0 : double(legible) / drawn;
}

}  // namespace

class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void everyPictureReadsOnLightAndDark_data();
    void everyPictureReadsOnLightAndDark();
    void appIconDrawnAheadMatchesItsPicture();
    void iconRendererLeavesNothingBehind_data();
    void iconRendererLeavesNothingBehind();
};

void TestPictures::everyPictureReadsOnLightAndDark_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QColor>("background");
    // Window colours of the usual light and dark styles (Fusion, Adwaita,
    // Breeze): the toolbar lies on them.
    const QList<std::pair<const char*, QColor>> backgrounds = {
        {"white", QColor(0xff, 0xff, 0xff)},
        {"light", QColor(0xef, 0xef, 0xef)},
        {"Adwaita-dark", QColor(0x35, 0x35, 0x35)},
        {"Breeze-dark", QColor(0x31, 0x36, 0x3b)},
        {"darker", QColor(0x24, 0x24, 0x24)}};
    QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral("*.svg")});
    QStringList pictures;
    while (it.hasNext()) {
        pictures << it.next();
    }
    pictures.sort();
    QVERIFY(pictures.size() >= 10);
    for (const QString& picture : pictures) {
        for (const auto& [name, colour] : backgrounds) {
            QTest::addRow("%s on %s", qPrintable(picture.section('/', -1)), name)
                << picture << colour;
        }
    }
}

void TestPictures::everyPictureReadsOnLightAndDark() {
    QFETCH(QString, picture);
    QFETCH(QColor, background);
    QSvgRenderer svg(picture);
    QVERIFY(svg.isValid());
    // WCAG's 3:1 for the parts of a picture; a disabled picture is grey on
    // purpose and needs only to be made out. A white page with a black edge
    // stands out by its edge alone, a third of it.
    const bool disabled = picture.contains(QStringLiteral("-disabled"));
    const double ratio = disabled ? 1.5 : 3.0;
    for (int size : {16, 32}) {
        const double share = LegibleShare(svg, background, size, ratio);
        QVERIFY2(share >= 0.3, qPrintable(QStringLiteral("%1 at %2 px: only %3% of it contrasts "
                                                         "%4:1 with the background")
                                              .arg(picture)
                                              .arg(size)
                                              .arg(qRound(share * 100))
                                              .arg(ratio)));
    }
}

// The window icon's sizes drawn by the build are the pixels the SVG itself
// gives; other sizes (the notification area's) are drawn from the SVG.
void TestPictures::appIconDrawnAheadMatchesItsPicture() {
    const QIcon app = vedomix::AppIcon();
    const QIcon svg = vedomix::SvgIcon(QStringLiteral(":/icons/vedomix.svg"));
    for (const int size : {16, 22, 32, 64, 128}) {
        const QImage ahead = app.pixmap(QSize(size, size)).toImage();
        QCOMPARE(ahead.size(), QSize(size, size));
        QCOMPARE(ahead, svg.pixmap(QSize(size, size)).toImage());
        QVERIFY2(qAlpha(ahead.pixel(size / 2, size / 2)) == 255, "the middle is drawn");
        // The disabled look greys the same picture.
        QCOMPARE(app.pixmap(QSize(size, size), QIcon::Disabled).toImage(),
                 svg.pixmap(QSize(size, size), QIcon::Disabled).toImage());
    }
}

void TestPictures::iconRendererLeavesNothingBehind_data() {
    QTest::addColumn<bool>("cpp");
    QTest::newRow("png") << false;
    QTest::newRow("c++") << true;
}

// The build draws the icons in no session (no XDG_RUNTIME_DIR): nothing may
// stay in the temporary folder, Qt's runtime folder included, nor beside the
// pictures.
void TestPictures::iconRendererLeavesNothingBehind() {
    QFETCH(bool, cpp);
    QTemporaryDir tmp;
    QTemporaryDir out;
    QVERIFY(tmp.isValid() && out.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    const QString svg = QStringLiteral(VEDOMIX_SOURCE_DIR "/resources/icons/vedomix.svg");
    const QStringList args =
        cpp ? QStringList{QStringLiteral("--cpp"), svg,
                          out.filePath(QStringLiteral("pictures.cpp")), QStringLiteral("16"),
                          QStringLiteral("32")}
            : QStringList{svg, out.path(), QStringLiteral("16"), QStringLiteral("32")};
    QProcess render;
    render.setProcessEnvironment(env);
    render.setProcessChannelMode(QProcess::ForwardedChannels);
    render.start(QStringLiteral(VEDOMIX_RENDER_ICON), args);
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(render.exitStatus(), QProcess::NormalExit);
    QCOMPARE(render.exitCode(), 0);
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(tmp.path()).entryList(everything), QStringList());
    const QStringList drawn = cpp ? QStringList{QStringLiteral("pictures.cpp")}
                                  : QStringList{QStringLiteral("16.png"), QStringLiteral("32.png")};
    QCOMPARE(QDir(out.path()).entryList(everything, QDir::Name), drawn);
}

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
