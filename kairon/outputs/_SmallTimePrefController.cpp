#include "kairon/outputs/_SmallTimePrefController.h"

#include "kairon/outputs/OpacityPercentTransformer.h"

#include <QLabel>
#include <QSlider>

QWidget *_SmallTimePrefController::globalNib()
{
    // The opacity slider shows its setting through it.
    OpacityPercentTransformer::registerShared();
    QWidget *view = shared().preferenceView();
    if (!view || view->property("opacityReadoutConnected").toBool())
        return view;
    auto *slider = view->findChild<QSlider *>(QStringLiteral("activeClock_transparency"));
    auto *readout = view->findChild<QLabel *>(QStringLiteral("opacityPercent"));
    if (slider && readout) {
        auto show
            = [readout](int percent) { readout->setText(QStringLiteral("%1 %").arg(percent)); };
        QObject::connect(slider, &QSlider::valueChanged, readout, show);
        show(slider->value());
        view->setProperty("opacityReadoutConnected", true);
    }
    return view;
}

_SmallTimePrefController &_SmallTimePrefController::shared()
{
    static _SmallTimePrefController globalMe_stpc;
    return globalMe_stpc;
}
