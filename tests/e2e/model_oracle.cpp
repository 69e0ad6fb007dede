// The medium as the end-to-end test expects to see it: reads the user's
// actions, one per line, applies them to the model library the program uses,
// and prints what the window should then show.
//
//   params MAXX MAXY TIME EXC REF THRESHOLD DECAY   the medium dialog confirmed
//   point PHASE PERIOD                              the point dialog confirmed
//   pacemaker X Y | mark X Y                        a click in that mode
//   halfwave POS HEIGHT                             the half-wave dialog confirmed
//   run                                             "start" up to the step limit
//   step                                            "step"
//   clear                                           "Очистить"
//   show                                            prints "time=N", then one line
//                                                   per row, one letter per cell:
//                                                   L rest, R excited,
//                                                   Y refractory, B pacemaker,
//                                                   O no class
//   status X Y                                      prints the third status panel
//
// A failing step prints "error " and the error's text.
#include "Medium.h"

#include <iostream>
#include <sstream>
#include <string>

namespace {

char ColorClass(int x, int y)
{
    if (Pacemakers[x][y] != 0)
        return 'B';
    const int phase = Grid[x][y].Phase;
    if (phase == 0)
        return 'L';
    if (phase <= ExcitationTime)
        return 'R';
    if (phase <= CycleLength())
        return 'Y';
    return 'O';
}

}  // namespace

int main()
{
    SetDefaultParameters();
    bool paramsSet = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        if (!(in >> command))
            continue;
        try {
            if (command == "params") {
                in >> MaxX >> MaxY >> ModelTime >> ExcitationTime >> RefractoryTime >> Threshold >> ActivatorDecay;
                if (!paramsSet) {
                    ClearMedium();
                    PacemakerPeriod = static_cast<std::uint8_t>(ExcitationTime + RefractoryTime);
                    paramsSet = true;
                }
            } else if (command == "point") {
                int phase = 0;
                int period = 0;
                in >> phase >> period;
                PointPhase = static_cast<std::uint8_t>(phase);
                PacemakerPeriod = static_cast<std::uint8_t>(period);
                PointActivator = 0.0;
            } else if (command == "pacemaker" || command == "mark") {
                int x = 0;
                int y = 0;
                in >> x >> y;
                if (command == "pacemaker")
                    SetPacemaker(x, y);
                else
                    MarkPoint(x, y);
            } else if (command == "halfwave") {
                int pos = 0;
                int height = 0;
                in >> pos >> height;
                PlaceHalfWave(pos, height);
            } else if (command == "run") {
                StepCount = 0;
                do
                    StepMedium();
                while (StepCount < ModelTime);
            } else if (command == "step") {
                StepMedium();
            } else if (command == "clear") {
                ClearMedium();
            } else if (command == "show") {
                std::cout << "time=" << StepCount << '\n';
                for (int y = 0; y <= MaxY; ++y) {
                    for (int x = 0; x <= MaxX; ++x)
                        std::cout << ColorClass(x, y);
                    std::cout << '\n';
                }
            } else if (command == "status") {
                int x = 0;
                int y = 0;
                in >> x >> y;
                if (Pacemakers[x][y] != 0)
                    std::cout << "период=" << int(Pacemakers[x][y]) << " ; ";
                std::cout << "фаза=" << int(Grid[x][y].Phase) << '\n';
            } else {
                std::cerr << "unknown action: " << line << '\n';
                return 2;
            }
        } catch (const std::exception& e) {
            std::cout << "error " << e.what() << '\n';
        }
    }
    return 0;
}
