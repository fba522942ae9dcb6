#pragma once

#include "platform/ValueTransformer.h"

// Shows activeClock_transparency (0.0 to 1.0) as a percentage for a slider
// and writes the slider's percentage back as a fraction. An unset setting
// shows the opacity the small clock uses for it.
class OpacityPercentTransformer : public platform::ValueTransformer
{
public:
    static inline const QString kName = QStringLiteral("OpacityPercentTransformer");
    // Registers the shared instance under kName (harmless when repeated).
    static void registerShared();

    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant &value) const override;
};
