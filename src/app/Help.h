// The help service: the application's help file and the viewer that shows
// it at a topic.
#pragma once

#include <QString>

namespace Application {
void SetHelpFile(const QString& path);
QString HelpFile();
// Opens the help file at a topic in the help viewer; false when the file or
// the topic cannot be found.
bool HelpCommand(const QString& topic);
}  // namespace Application
