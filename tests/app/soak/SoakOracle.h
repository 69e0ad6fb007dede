// The soak's own model of what the program should do, written from the
// rules rather than from the program: the texts it shows, which messages a
// dialog's "Подтвердить" may show for the texts in its fields and what it
// then hands the medium, and which commands are open after what the user has
// done.
#pragma once

#include "EntryOracle.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace soak {

inline const QString OverflowText = QStringLiteral("Переполнение при операции с плавающей точкой");
inline const QString FitX = QStringLiteral("Задан слишком большой размер по x. Заменен на максимально возможный");
inline const QString FitY = QStringLiteral("Задан слишком большой размер по y. Заменен на максимально возможный");
inline const QString HelpMissing = QStringLiteral("Help-система не найдена");

// The two entry rules, by the tests' own reading of them.
entry_oracle::Integer ReadInteger(const QString& text);
entry_oracle::Real ReadReal(const QString& text);

// Each list is one sequence of messages that "Подтвердить" may show, in
// order; an empty one means the dialog closes.

// The medium dialog ("Параметры среды"), given the texts of its seven fields
// in order: sizes x and y, time, excitation and refractory times, threshold,
// decay. Its checks stop at the first failing field.
QList<QStringList> MediumOutcomes(const QStringList& texts);

// What the medium dialog hands the medium when it closes. Both real fields
// are read as their texts stand, edited or not.
struct MediumValues {
    std::int64_t Integers[5];  // MaxX, MaxY, ModelTime, ExcitationTime, RefractoryTime
    double Threshold;
    double Decay;
};
MediumValues MediumConfirmed(const QStringList& texts);

// The point dialog, given the cycle length it opened with (the largest
// phase). Every check runs.
QList<QStringList> PointOutcomes(const QString& phase, const QString& period, int cycleLimit);

// The half-wave dialog, given MaxX and MaxY as it opened. Every check runs.
QList<QStringList> HalfWaveOutcomes(const QString& pos, const QString& height, std::int32_t posLimit,
                                    std::int32_t heightLimit);

// What the user has done, as far as the command states depend on it.
struct CommandModel {
    bool ParamsSet = false;    // the medium dialog has been through
    bool PointSet = false;     // the point dialog has been through
    bool RunCommands = false;  // start, step and the Действия menu: after the medium dialog, until Очистить
    bool StopResume = true;    // stop and resume: greyed by Очистить only, until the medium dialog

    void MediumDialog() { ParamsSet = RunCommands = StopResume = true; }
    void PointDialog() { PointSet = true; }
    void Clear() { RunCommands = StopResume = false; }
};

// Each command of the main window whose state differs from the model's, described.
QStringList CommandStateFaults(const CommandModel& model);

}  // namespace soak
