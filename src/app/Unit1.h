// The main window: its menu and tool bar, the commands' states, every
// command's handler (the dialogs' commands too), the run loop and the
// pointer. The view it shows the medium in is MediumView's.
#pragma once

#include <QMainWindow>

#include <cstdint>

class QAction;
class QFrame;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;
class TPaintBox;
class TStatusBar;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QMenuBar* MainMenu1;
    QMenu* N2;   // "Параметры"
    QMenu* N6;   // "Начальные условия" (under N2)
    QMenu* N3;   // "Действия"
    QMenu* N22;  // "Справка"
    QAction* N5;
    QAction* N9;
    QAction* N8;
    QAction* N11;
    QAction* N14;
    QAction* N7;
    QAction* N12;
    QAction* N15;
    QAction* N16;
    QAction* N13;
    QAction* N20;
    QAction* N1;
    QAction* N4;
    QAction* N10;

    QWidget* ToolBar1;
    QPushButton* BitBtn1;  // start
    QPushButton* BitBtn2;  // step
    QPushButton* BitBtn3;  // среда
    QPushButton* BitBtn4;  // точка
    QPushButton* BitBtn5;  // пейсмекер
    QPushButton* BitBtn6;  // фаза
    QPushButton* BitBtn7;  // stop
    QPushButton* BitBtn8;  // resume
    QFrame* Splitter1;
    QFrame* Splitter2;
    TPaintBox* PaintBox1;
    TStatusBar* StatusBar1;

    void FormCreate();
    void N13Click();  // redraw
    void N5Click();   // medium-parameters dialog
    void N9Click();   // point-parameters dialog
    void N14Click();  // half-wave dialog
    void N8Click();
    void N11Click();
    void N7Click();
    void N12Click();
    void N15Click();
    void N16Click();
    void N20Click();
    void N1Click();
    void N4Click();
    void N10Click();
    void PaintBox1MouseDown(Qt::MouseButton button, int X, int Y);
    void PaintBox1MouseMove(int X, int Y);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildMenu();
    void BuildToolBar();
    // The commands' states as the window opens.
    void SetStartCommands();
    void ScheduleRedrawAll();
    // The menu bar's height as the window's layout gives it at a window width.
    int MenuBarHeight(int windowWidth) const;

    QTimer* RedrawTimer;
    int menuBarHeight_ = 0;  // as the window was last sized for
};

extern TForm1* Form1;

// The flags and modes below start afresh with each main window made.
// Set once the point dialog has been used: clicks then edit the medium.
extern bool PointSet;
// Ends the run loop.
extern bool StopRequested;
// What a click on the grid does: one of the three below.
extern std::uint8_t ClickMode;
constexpr std::uint8_t ClickRedrawOnly = 0;
constexpr std::uint8_t ClickPlacesPacemaker = 1;
constexpr std::uint8_t ClickMarksPoint = 2;

// The commands' state after "Очистить" (and every clearing).
void DisableRunCommands();
