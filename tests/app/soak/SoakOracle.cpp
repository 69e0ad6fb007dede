/*
 * Works out what the soak should see, from field texts on one side and from a record of the user's
 * actions on the other. For a dialog, each text is read by the entry rules and judged as a
 * Verdict, and the verdicts are then expanded into the message lists that may appear.
 * MediumConfirmed reads the same texts again for the values behind a dialog that closed.
 * CommandStateFaults stands apart: it compares the live widgets of Form1 with a CommandModel, so
 * the main window must exist when it is called.
 */
#include "SoakOracle.h"

#include "MediumView.h"
#include "Unit1.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <cstddef>
#include <vector>

namespace soak {

namespace {

// What the rules say of one field: it passes, fails, or may do either (a
// size beyond the grid, which the program may take or refuse).
enum class Verdict { Pass, Fail, Either };

// Covers rules with a definite answer; Either arises just for the sizes in MediumOutcomes.
Verdict Pass(bool ok) { return ok ? Verdict::Pass : Verdict::Fail; }

// Every message list that the checks may show, in order; the empty list
// means that the dialog closes. Checks after an Either branch both ways.
void Outcomes(const std::vector<Verdict>& verdicts, const QStringList& messages, bool stopAtFirst, int from,
              QStringList shown, QList<QStringList>& out)
{
    // Every field has been judged. When the checks stop at the first message, a list that gets
    // this far is still empty, which stands for a closing dialog.
    if (from == int(verdicts.size())) {
        out << shown;
        return;
    }
    const Verdict v = verdicts[std::size_t(from)];
    // The passing branch goes first and gets its own copy of shown, so the message added below
    // cannot leak into it. With stopAtFirst, Either followed by Fail gives two lists: the second
    // field's message alone, then the first field's message alone.
    if (v != Verdict::Fail)
        Outcomes(verdicts, messages, stopAtFirst, from + 1, shown, out);
    if (v != Verdict::Pass) {
        // Messages are found by field position, so both lists must have the same order and length.
        shown << messages[from];
        if (stopAtFirst)
            out << shown;
        else
            Outcomes(verdicts, messages, stopAtFirst, from + 1, shown, out);
    }
}

QList<QStringList> Outcomes(const std::vector<Verdict>& verdicts, const QStringList& messages, bool stopAtFirst)
{
    QList<QStringList> out;
    Outcomes(verdicts, messages, stopAtFirst, 0, {}, out);
    return out;
}

}  // namespace

entry_oracle::Integer ReadInteger(const QString& text) { return entry_oracle::ReadInteger(text.toStdString()); }

entry_oracle::Real ReadReal(const QString& text) { return entry_oracle::ReadReal(text.toStdString()); }

QList<QStringList> MediumOutcomes(const QStringList& texts)
{
    static const QStringList messages = {
        QStringLiteral("неверен размер по x"), QStringLiteral("неверен размер по y"),
        QStringLiteral("неверное время моделирования"), QStringLiteral("неверно задано время возбуждения"),
        QStringLiteral("неверно задано время рефрактерности"), QStringLiteral("неверно задан порог возбуждения"),
        QStringLiteral("неверно задан параметр распада активатора")};
    // The texts must hold seven entries, in the order of the messages above.
    std::vector<Verdict> v;
    for (int k = 0; k < 7; ++k) {
        const QString& t = texts[k];
        const entry_oracle::Integer n = ReadInteger(t);
        // A failed reading is tested before its value is looked at. Sizes 1 to 500 pass, 0 fails,
        // and 501 may go either way.
        if (k <= 1)
            v.push_back(!n.ok || n.value < 1 ? Verdict::Fail : n.value > 500 ? Verdict::Either : Verdict::Pass);
        else if (k == 2)
            v.push_back(Pass(n.ok && n.value >= 1));
        else if (k <= 4)
            v.push_back(Pass(n.ok));
        else
            v.push_back(Pass(ReadReal(t).ok));
    }
    // With 501 for x, a good y and a time of 0, two results are allowed: the time message alone if
    // the program takes the size, or the x message alone if it refuses it.
    return Outcomes(v, messages, true);
}

// Ignores the ok flags, so the values mean something just for texts with which the dialog may
// close. Sizes come back as typed, even above 500.
MediumValues MediumConfirmed(const QStringList& texts)
{
    MediumValues m{};
    for (int k = 0; k < 5; ++k)
        m.Integers[k] = ReadInteger(texts[k]).value;
    // What a real field shows is what it stands for, even as the dialog filled it.
    m.Threshold = ReadReal(texts[5]).value;
    m.Decay = ReadReal(texts[6]).value;
    return m;
}

QList<QStringList> PointOutcomes(const QString& phase, const QString& period, int cycleLimit)
{
    static const QStringList messages = {QStringLiteral("неверная фаза"), QStringLiteral("неверный период")};
    // Only the low eight bits are compared with the limit: 256 counts as 0 and 300 as 44, while -1
    // counts as 255 and fails unless the limit is that high.
    const entry_oracle::Integer p = ReadInteger(phase);
    // The phase is kept in a byte.
    return Outcomes({Pass(p.ok && int(std::uint32_t(p.value) & 0xFF) <= cycleLimit), Pass(ReadInteger(period).ok)},
                    messages, false);
}

QList<QStringList> HalfWaveOutcomes(const QString& pos, const QString& height, std::int32_t posLimit,
                                    std::int32_t heightLimit)
{
    static const QStringList messages = {QStringLiteral("неверное положение полуволны"),
                                         QStringLiteral("неверная высота полуволны")};
    const entry_oracle::Integer p = ReadInteger(pos);
    const entry_oracle::Integer h = ReadInteger(height);
    // There is no lower bound, so zero and negative numbers pass, and a value equal to its limit
    // passes too. If both fields fail, the single list holds both messages, position first.
    return Outcomes({Pass(p.ok && p.value <= posLimit), Pass(h.ok && h.value <= heightLimit)}, messages, false);
}

QStringList CommandStateFaults(const CommandModel& model)
{
    struct State {
        bool enabled;
        bool expected;
        const char* name;
    };
    TForm1* f = Form1;
    // The states are read once, here. A menu is judged by its menuAction, apart from its items:
    // after Clear the N3 menu should be greyed while the items inside it stay enabled in
    // themselves. In the rows that join several items, one disabled item makes the whole row a
    // fault.
    const State states[] = {
        {f->N6->menuAction()->isEnabled(), model.ParamsSet, "N6 Начальные условия"},
        {f->BitBtn4->isEnabled(), model.ParamsSet, "BitBtn4 точка"},
        {f->N8->isEnabled(), model.PointSet, "N8 Пейсмекер"},
        {f->N11->isEnabled(), model.PointSet, "N11 Отметить точки"},
        {f->BitBtn5->isEnabled(), model.PointSet, "BitBtn5 пейсмекер"},
        {f->BitBtn6->isEnabled(), model.PointSet, "BitBtn6 фаза"},
        {f->N3->menuAction()->isEnabled(), model.RunCommands, "N3 Действия"},
        {f->BitBtn1->isEnabled(), model.RunCommands, "BitBtn1 start"},
        {f->BitBtn2->isEnabled(), model.RunCommands, "BitBtn2 step"},
        {f->BitBtn7->isEnabled(), model.StopResume, "BitBtn7 stop"},
        {f->BitBtn8->isEnabled(), model.StopResume, "BitBtn8 resume"},
        {f->N2->menuAction()->isEnabled(), true, "N2 Параметры"},
        {f->N5->isEnabled(), true, "N5 Параметры модели"},
        {f->BitBtn3->isEnabled(), true, "BitBtn3 среда"},
        {f->N9->isEnabled(), true, "N9 Параметры точки"},
        {f->N14->isEnabled(), true, "N14 Полуволна"},
        {f->N7->isEnabled() && f->N12->isEnabled() && f->N15->isEnabled() && f->N16->isEnabled()
             && f->N13->isEnabled() && f->N20->isEnabled(),
         true, "the items of Действия"},
        {f->N22->menuAction()->isEnabled() && f->N1->isEnabled() && f->N4->isEnabled() && f->N10->isEnabled(), true,
         "Справка and its items"},
    };
    // Stays empty when the window agrees with the model.
    QStringList faults;
    for (const State& s : states)
        if (s.enabled != s.expected)
            faults << QStringLiteral("%1 is %2, expected %3")
                          .arg(QString::fromUtf8(s.name), s.enabled ? "enabled" : "disabled",
                               s.expected ? "enabled" : "disabled");
    return faults;
}

}  // namespace soak
