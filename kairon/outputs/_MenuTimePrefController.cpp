#include "kairon/outputs/_MenuTimePrefController.h"

QWidget *_MenuTimePrefController::globalNib()
{
    return shared().preferenceView();
}

_MenuTimePrefController &_MenuTimePrefController::shared()
{
    static _MenuTimePrefController globalMe_mwc;
    return globalMe_mwc;
}
