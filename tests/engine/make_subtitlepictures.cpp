// Stores the pictures that the drawing test compares new drawings with: one
// PNG a case (the part of the frame round the text) and a list of the text
// boxes. Run it only when the drawing is meant to change.
//
//   make_subtitlepictures <folder>

#include "SubtitlePictureCases.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The test programs draw at 96 dots per inch, whatever the screen says.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QFile list(folder.absoluteFilePath("pictures.txt"));
    if (!folder.exists() || !list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write into %s\n", argv[1]);
        return 1;
    }
    QTextStream out(&list);
    out << "# name, text box (x y width height), stored area (x y width height)\n";
    for (const SubtitlePictures::Case &c : SubtitlePictures::cases()) {
        const SubtitlePictures::Result result = SubtitlePictures::draw(c);
        const QRect area = SubtitlePictures::storedArea(result);
        const QRect &box = result.cacheRect;
        if (!result.frame.copy(area)
                 .convertToFormat(QImage::Format_RGB32)
                 .save(folder.absoluteFilePath(c.name + ".png"), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(c.name));
            return 1;
        }
        out << c.name << ' ' << box.x() << ' ' << box.y() << ' ' << box.width() << ' '
            << box.height() << ' ' << area.x() << ' ' << area.y() << ' ' << area.width() << ' '
            << area.height() << '\n';
    }
    return 0;
}
