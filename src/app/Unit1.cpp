// The main window: menu, tool bar, command states, every command handler,
// the run loop and the pointer.
#include "Unit1.h"

#include "Accessibility.h"
#include "Application.h"
#include "Colors.h"
#include "Help.h"
#include "Medium.h"
#include "MediumView.h"
#include "PaintBox.h"
#include "PhaseClass.h"
#include "Placement.h"
#include "StatusBar.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <utility>

TForm1* Form1 = nullptr;

bool ParamsSet;
bool PointSet;
bool StopRequested;
std::uint8_t ClickMode;

namespace {

// Set when the main window closes: every run loop ends at its next test and
// no new one starts, so the program can exit.
bool Quitting = false;

// Runs nest when start or resume is used during a run; past this depth they
// do nothing.
constexpr int MaxRunDepth = 16;
int RunDepth = 0;

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("Form1");
    // The runs' and the pointer's state starts with the window (the flags
    // with FormCreate, the view's as the view is attached).
    StopRequested = false;
    ClickMode = ClickRedrawOnly;
    Quitting = false;
    RunDepth = 0;
    // Whole redraws asked for meanwhile run once, after the events that
    // asked for them.
    RedrawTimer = new QTimer(this);
    RedrawTimer->setSingleShot(true);
    RedrawTimer->setInterval(0);
    connect(RedrawTimer, &QTimer::timeout, this, [this] { Dispatch([this] { N13Click(); }); });
    // The main window's caption is the application title, set at start-up.
    setWindowTitle(Application::Title());
    setAccessibleName(Application::Title());
    setFont(ProgramFont());

    BuildMenu();

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolBar();
    SetStartCommands();
    ToolBar1->setParent(client);
    layout->addWidget(ToolBar1);

    PaintBox1 = new TPaintBox(client);
    PaintBox1->setObjectName("PaintBox1");
    PaintBox1->setAccessibleName(QStringLiteral("Среда"));
    PaintBox1->setMinimumSize(1, 1);
    PaintBox1->OnMouseDown = Handler(this, &TForm1::PaintBox1MouseDown);
    PaintBox1->OnMouseMove = Handler(this, &TForm1::PaintBox1MouseMove);
    PaintBox1->OnResize = [this] { ScheduleRedrawAll(); };
    layout->addWidget(PaintBox1, 1);

    StatusBar1 = new TStatusBar({50, 50, -1}, client);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setAccessibleName(QStringLiteral("Строка состояния"));
    StatusBar1->setFixedHeight(19);
    layout->addWidget(StatusBar1);
    AttachView(PaintBox1, StatusBar1);
    setCentralWidget(client);

    // Client area 676 × 427 below the menu bar.
    menuBarHeight_ = MenuBarHeight(676);
    resize(676, 427 + menuBarHeight_);
    move(236, 228);

    // The window opens with the focus on its first usable button ("среда" at
    // start, as "start" and "step" are disabled then).
    FocusFirstControl({BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7, BitBtn8});

    FormCreate();
}

void TForm1::BuildMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    setMenuBar(MainMenu1);

    auto menu = [this](QMenu* m, const char* name) {
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        // A popup is a window of its own and would not inherit the window's font.
        m->setFont(font());
        return m;
    };
    auto item = [this](QMenu* m, const char* name, const QString& caption, void (TForm1::*handler)()) {
        QAction* a = m->addAction(caption);
        a->setObjectName(name);
        ConnectHandler(a, &QAction::triggered, this, handler);
        return a;
    };

    N2 = menu(MainMenu1->addMenu(QStringLiteral("Параметры")), "N2");
    N5 = item(N2, "N5", QStringLiteral("Параметры модели"), &TForm1::N5Click);
    N6 = menu(N2->addMenu(QStringLiteral("Начальные условия")), "N6");
    N9 = item(N6, "N9", QStringLiteral("Параметры точки"), &TForm1::N9Click);
    N8 = item(N6, "N8", QStringLiteral("Пейсмекер"), &TForm1::N8Click);
    N11 = item(N6, "N11", QStringLiteral("Отметить точки"), &TForm1::N11Click);
    N14 = item(N6, "N14", QStringLiteral("Полуволна"), &TForm1::N14Click);

    N3 = menu(MainMenu1->addMenu(QStringLiteral("Действия")), "N3");
    N7 = item(N3, "N7", QStringLiteral("Начать моделирование"), &TForm1::N7Click);
    N12 = item(N3, "N12", QStringLiteral("Один шаг"), &TForm1::N12Click);
    N15 = item(N3, "N15", QStringLiteral("Остановить"), &TForm1::N15Click);
    N16 = item(N3, "N16", QStringLiteral("Продолжить"), &TForm1::N16Click);
    N13 = item(N3, "N13", QStringLiteral("Обновить рисунок"), &TForm1::N13Click);
    N20 = item(N3, "N20", QStringLiteral("Очистить"), &TForm1::N20Click);

    N22 = menu(MainMenu1->addMenu(QStringLiteral("Справка")), "N22");
    N1 = item(N22, "N1", QStringLiteral("Модель Винера-Розенблюта"), &TForm1::N1Click);
    N4 = item(N22, "N4", QStringLiteral("Использование программы"), &TForm1::N4Click);
    N10 = item(N22, "N10", QStringLiteral("О программе"), &TForm1::N10Click);
}

void TForm1::BuildToolBar()
{
    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setAccessibleName(QStringLiteral("Панель инструментов"));
    SetAccessibleRole(ToolBar1, QAccessible::ToolBar);
    ToolBar1->setFixedHeight(29);

    auto button = [this](const char* name, const QString& caption, int left, int width,
                         void (TForm1::*handler)()) {
        auto* b = new QPushButton(caption, ToolBar1);
        b->setObjectName(name);
        b->setAccessibleName(caption);
        b->setGeometry(left, 2, width, 22);
        ConnectHandler(b, &QPushButton::clicked, this, handler);
        return b;
    };
    auto splitter = [this](const char* name, int left) {
        auto* s = new QFrame(ToolBar1);
        s->setObjectName(name);
        s->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        s->setGeometry(left, 2, 3, 22);
        s->setCursor(Qt::SplitHCursor);
        return s;
    };

    BitBtn3 = button("BitBtn3", QStringLiteral("среда"), 0, 49, &TForm1::N5Click);
    Splitter1 = splitter("Splitter1", 49);
    BitBtn4 = button("BitBtn4", QStringLiteral("точка"), 52, 53, &TForm1::N9Click);
    BitBtn5 = button("BitBtn5", QStringLiteral("пейсмекер"), 105, 71, &TForm1::N8Click);
    BitBtn6 = button("BitBtn6", QStringLiteral("фаза"), 176, 49, &TForm1::N11Click);
    Splitter2 = splitter("Splitter2", 225);
    BitBtn2 = button("BitBtn2", QStringLiteral("step"), 228, 56, &TForm1::N12Click);
    BitBtn1 = button("BitBtn1", QStringLiteral("start"), 284, 49, &TForm1::N7Click);
    BitBtn7 = button("BitBtn7", QStringLiteral("stop"), 333, 52, &TForm1::N15Click);
    BitBtn8 = button("BitBtn8", QStringLiteral("resume"), 385, 56, &TForm1::N16Click);

    QWidget* order[] = {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7, BitBtn8};
    for (int i = 0; i + 1 < 8; ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TForm1::FormCreate()
{
    // ViewFitted, the third flag, starts false with the view, attached above.
    ParamsSet = false;
    PointSet = false;
    SetDefaultParameters();
}

namespace {
// Passes the events of the object it watches to a function.
class EventWatch : public QObject {
    Q_OBJECT
public:
    EventWatch(QObject* watched, std::function<void(QEvent*)> onEvent)
        : QObject(watched), onEvent_(std::move(onEvent))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        onEvent_(e);
        return false;
    }

private:
    std::function<void(QEvent*)> onEvent_;
};
}  // namespace

bool TForm1::event(QEvent* e)
{
    // Activation and showing redraw the whole view (as does a resize of the
    // paint box). The redraw is posted, so it never runs inside a paint event
    // and a modal message it may open starts from a clean event loop.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        ScheduleRedrawAll();
    if (e->type() == QEvent::Show && !e->spontaneous())
        KeepOnScreen(this);
    // Another style (a colour scheme switched on Windows brings one) may set
    // the menu bar a pixel taller or shorter: the window follows, so that the
    // view keeps its size and its picture.
    if (e->type() == QEvent::StyleChange) {
        const int menuHeight = MenuBarHeight(width());
        if (menuHeight != menuBarHeight_) {
            resize(width(), height() + menuHeight - menuBarHeight_);
            menuBarHeight_ = menuHeight;
        }
    }
    // So does the window system when it uncovers the window: it sends the
    // window an expose event, which the program's own repaints never do.
    QWindow* window = windowHandle();
    if (e->type() == QEvent::Show && window &&
        !window->findChild<EventWatch*>(QString(), Qt::FindDirectChildrenOnly)) {
        new EventWatch(window, [this, window](QEvent* event) {
            if (event->type() == QEvent::Expose && window->isExposed())
                ScheduleRedrawAll();
        });
    }
    return QMainWindow::event(e);
}

void TForm1::ScheduleRedrawAll() { RedrawTimer->start(); }

int TForm1::MenuBarHeight(int windowWidth) const
{
    // Windows' style counts a pixel more here than in the bar's size hint.
    const int height = MainMenu1->heightForWidth(windowWidth);
    return height < 0 ? MainMenu1->sizeHint().height() : height;
}

void TForm1::closeEvent(QCloseEvent* e)
{
    Quitting = true;
    StopRequested = true;
    e->accept();
}

// ------------------------------------------------------------- the redraw

void TForm1::N13Click() { RedrawAll(); }

// ---------------------------------------------------------- command states
//
// One function for each situation that changes what can be used; a command's
// menu item and button change together. The items of "Действия" go with
// their menu.

// At start: the medium's parameters, help, "stop" and "resume" only.
void TForm1::SetStartCommands()
{
    N6->menuAction()->setEnabled(false);
    BitBtn4->setEnabled(false);
    N8->setEnabled(false);
    N11->setEnabled(false);
    BitBtn5->setEnabled(false);
    BitBtn6->setEnabled(false);
    N3->menuAction()->setEnabled(false);
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
}

namespace {

void EnableParamsSetCommands()
{
    Form1->N6->menuAction()->setEnabled(true);
    Form1->BitBtn4->setEnabled(true);
    Form1->N3->menuAction()->setEnabled(true);
    Form1->BitBtn1->setEnabled(true);
    Form1->BitBtn2->setEnabled(true);
    Form1->BitBtn7->setEnabled(true);
    Form1->BitBtn8->setEnabled(true);
}

void EnablePointSetCommands()
{
    Form1->N8->setEnabled(true);
    Form1->N11->setEnabled(true);
    Form1->BitBtn5->setEnabled(true);
    Form1->BitBtn6->setEnabled(true);
}

}  // namespace

void DisableRunCommands()
{
    Form1->N3->menuAction()->setEnabled(false);
    Form1->BitBtn1->setEnabled(false);
    Form1->BitBtn2->setEnabled(false);
    Form1->BitBtn7->setEnabled(false);
    Form1->BitBtn8->setEnabled(false);
}

// ----------------------------------------------------------------- dialogs

void TForm1::N5Click()
{
    Form2->MaxX = ::MaxX;
    Form2->MaxY = ::MaxY;
    Form2->ModelTime = ::ModelTime;
    Form2->UnlimitedTime = ::UnlimitedTime;
    Form2->ExcitationTime = ::ExcitationTime;
    Form2->RefractoryTime = ::RefractoryTime;
    Form2->Threshold = ::Threshold;
    Form2->ActivatorDecay = ::ActivatorDecay;

    Form2->exec();

    // Closed by "Подтвердить" nothing is refused. Closed by the close box
    // after a failed confirmation, a refused number (a size of 0 or above
    // the grids, say) stays out of the medium and the parameter keeps its value.
    ::MaxX = Form2->Taken(&TForm2::MaxX, ::MaxX);
    ::MaxY = Form2->Taken(&TForm2::MaxY, ::MaxY);
    ::ModelTime = Form2->Taken(&TForm2::ModelTime, ::ModelTime);
    ::UnlimitedTime = Form2->UnlimitedTime;
    ::ExcitationTime = Form2->Taken(&TForm2::ExcitationTime, ::ExcitationTime);
    ::RefractoryTime = Form2->Taken(&TForm2::RefractoryTime, ::RefractoryTime);
    ::Threshold = Form2->Taken(&TForm2::Threshold, ::Threshold);
    ::ActivatorDecay = Form2->Taken(&TForm2::ActivatorDecay, ::ActivatorDecay);

    if (!ParamsSet) {
        ClearMedium();
        DisableRunCommands();
        // The period is 8-bit; the sum is formed in 64 bits so that large
        // times cannot overflow before the low byte is taken.
        const std::int64_t cycle = std::int64_t{::ExcitationTime} + std::int64_t{::RefractoryTime};
        PacemakerPeriod = static_cast<std::uint8_t>(cycle & 0xFF);
    }

    EnableParamsSetCommands();
    ParamsSet = true;
    RedrawAll();
}

void TForm1::N9Click()
{
    if (!ParamsSet)
        return;
    // The view's colours of the three classes; a phase typed beyond the
    // cycle shows as the view shows such a point.
    Form3->RestColor = PhaseColor(TPhaseClass::Rest);
    Form3->ExcitedColor = PhaseColor(TPhaseClass::Excited);
    Form3->RefractoryColor = PhaseColor(TPhaseClass::Refractory);
    Form3->OutOfCycleColor = PhaseColor(TPhaseClass::OutOfCycle);
    Form3->PacemakerPeriod = ::PacemakerPeriod;
    Form3->PointPhase = 1;
    Form3->RefractoryTime = static_cast<std::uint8_t>(::RefractoryTime);
    Form3->ExcitationTime = static_cast<std::uint8_t>(::ExcitationTime);

    Form3->exec();

    ::PointPhase = Form3->PointPhase;
    PointActivator = 0.0;
    ::PacemakerPeriod = Form3->PacemakerPeriod;
    PointSet = true;
    EnablePointSetCommands();
}

void TForm1::N14Click()
{
    if (!ParamsSet)
        return;
    const std::int32_t presetPos = HalfToEven(MaxX);
    const std::int32_t presetHeight = HalfToEven(MaxY);
    Form4->HalfWavePos = presetPos;
    Form4->HalfWaveHeight = presetHeight;
    Form4->PosLimit = MaxX;
    Form4->HeightLimit = MaxY;

    Form4->exec();

    // Closing the window does not cancel the half-wave. A number refused
    // by the last "Ok" would lie outside the medium; its preset is used.
    PlaceHalfWave(Form4->Taken(&TForm4::HalfWavePos, presetPos),
                  Form4->Taken(&TForm4::HalfWaveHeight, presetHeight));
    DrawMedium(true);
}

// -------------------------------------------------------------------- help

namespace {
void Help(const char* topic)
{
    if (!Application::HelpCommand(QString::fromLatin1(topic)))
        ShowMessage(QStringLiteral("Help-система не найдена"));
}
}  // namespace

void TForm1::N1Click() { Help("hc_Model_Vinera_Rozenblyuta"); }
void TForm1::N4Click() { Help("hc_Rabota_s_programmoy"); }
void TForm1::N10Click() { Help("hc_O_programme"); }

// -------------------------------------------------------------------- runs

// For the tests only, which declare it themselves.
int RunNestingDepth() { return RunDepth; }

namespace {

void RunLoop()
{
    for (;;) {
        if (StopRequested || Quitting)
            break;
        Application::ProcessMessages();
        StepMedium();
        DrawMedium(false);
        if (!UnlimitedTime && StepCount >= ModelTime)
            StopRequested = true;
    }
    if (!Quitting)
        DrawMedium(true);
}

// Enters the run loop unless the program is closing or runs nest too deep.
template <class Prepare>
void EnterRun(Prepare prepare)
{
    if (Quitting || RunDepth >= MaxRunDepth)
        return;
    prepare();
    struct Depth {
        Depth() { ++RunDepth; }
        ~Depth() { --RunDepth; }
    } depth;
    RunLoop();
}
}  // namespace

void TForm1::N7Click()
{
    EnterRun([] {
        StopRequested = false;
        StepCount = 0;
    });
}

void TForm1::N16Click()
{
    EnterRun([] { StopRequested = false; });
}

void TForm1::N15Click() { StopRequested = true; }

void TForm1::N12Click()
{
    StepMedium();
    DrawMedium(true);
}

void TForm1::N20Click()
{
    ClearMedium();
    DisableRunCommands();
    RedrawAll();
}

// ----------------------------------------------------------------- pointer

void TForm1::N8Click() { ClickMode = ClickPlacesPacemaker; }
void TForm1::N11Click() { ClickMode = ClickMarksPoint; }

void TForm1::PaintBox1MouseMove(int X, int Y)
{
    if (!ViewFitted || CellWidth == 0 || CellHeight == 0)
        return;
    const int x = X / CellWidth;
    const int y = Y / CellHeight;
    const bool xIn = x >= 0 && x <= MaxX;
    const bool yIn = y >= 0 && y <= MaxY;
    if (xIn)
        CursorX = x;
    if (yIn)
        CursorY = y;
    if (xIn && yIn)
        ShowStatus();
}

void TForm1::PaintBox1MouseDown(Qt::MouseButton, int X, int Y)
{
    // A view too small to be fitted has no cell size to map the click with.
    if (!PointSet || CellWidth == 0 || CellHeight == 0)
        return;
    const int x = X / CellWidth;
    const int y = Y / CellHeight;
    if (x < 0 || x > MaxX || y < 0 || y > MaxY)
        return;
    switch (ClickMode) {
    case ClickPlacesPacemaker:
        SetPacemaker(x, y);
        break;
    case ClickMarksPoint:
        MarkPoint(x, y);
        break;
    default:  // ClickRedrawOnly
        break;
    }
    DrawMedium(true);
}

#include "Unit1.moc"
