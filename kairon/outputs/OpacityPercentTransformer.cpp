#include "kairon/outputs/OpacityPercentTransformer.h"

#include "kairon/outputs/smallWindow.h"

#include <algorithm>
#include <cmath>

void OpacityPercentTransformer::registerShared()
{
    if (!valueTransformerForName(kName))
        setValueTransformer(std::make_shared<OpacityPercentTransformer>(), kName);
}

QVariant OpacityPercentTransformer::transformedValue(const QVariant &value) const
{
    return int(std::lround(smallWindow::opacityForSetting(value) * 100.0));
}

QVariant OpacityPercentTransformer::reverseTransformedValue(const QVariant &value) const
{
    return std::clamp(value.toInt(), 0, 100) / 100.0;
}
