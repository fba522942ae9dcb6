#pragma once

#include "kairon/outputs/ClockWindow.h"

// The large clock's window: borderless, floating, draggable, with a clear
// background (its TimeWindowView draws the plate) and no shadow. It never
// takes keyboard focus: clicking or dragging it leaves the user's typing
// where it was.
class TimeWindow : public ClockWindow
{
    Q_OBJECT
public:
    explicit TimeWindow(QWidget *parent = nullptr);
};
