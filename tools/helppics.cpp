// Draws the pictures of the help file from a real run of the medium, in the
// colours the program gives the phase classes: a half-wave laid on the
// default medium curls into a spiral. Run at build time:
//     helppics <folder>
// writes spiral<step>.png there for each step shown.
#include "Colors.h"
#include "Medium.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <exception>

namespace {

// Pixels a cell; the smallest cell the program draws.
constexpr int CellSize = 3;
// The steps whose pictures are drawn.
constexpr int Steps[] = {0, 8, 16, 30};

// The medium as the view shows it during a run: one square a point, no lines.
QImage Picture()
{
    QImage image((MaxX + 1) * CellSize, (MaxY + 1) * CellSize, QImage::Format_RGB32);
    const TPhaseColorTable colours = PhaseColorTable(ExcitationTime, CycleLength());
    for (int x = 0; x <= MaxX; ++x)
        for (int y = 0; y <= MaxY; ++y) {
            const TColor colour = colours.Of(Grid[x][y].Phase, Pacemakers[x][y]);
            for (int py = 0; py < CellSize; ++py)
                for (int px = 0; px < CellSize; ++px)
                    image.setPixel(x * CellSize + px, y * CellSize + py, colour);
        }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: helppics <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "helppics: cannot make %s\n", argv[1]);
        return 1;
    }
    try {
        // The example of the help: default medium, the half-wave the dialog
        // proposes (25, 25), then "start".
        SetDefaultParameters();
        ClearMedium();
        PlaceHalfWave(25, 25);
        StepCount = 0;
        for (int step : Steps) {
            while (StepCount < step)
                StepMedium();
            const QString file = folder.filePath(QStringLiteral("spiral%1.png").arg(step));
            if (!Picture().save(file, "PNG")) {
                std::fprintf(stderr, "helppics: cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "helppics: %s\n", e.what());
        return 1;
    }
    return 0;
}
