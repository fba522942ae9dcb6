#include "kairon/outputs/_LargeTimePrefController.h"

QWidget *_LargeTimePrefController::globalNib()
{
    return shared().preferenceView();
}

_LargeTimePrefController &_LargeTimePrefController::shared()
{
    static _LargeTimePrefController globalMe_twc;
    return globalMe_twc;
}
