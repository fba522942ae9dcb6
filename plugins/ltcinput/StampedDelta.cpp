#include "plugins/ltcinput/StampedDelta.h"

#include <algorithm>

void StampedDelta::add(int64_t deltaNs)
{
    deltas_[next_] = deltaNs;
    next_ = (next_ + 1) % kFrames;
    count_ = std::min(count_ + 1, kFrames);
}

int64_t StampedDelta::median() const
{
    if (count_ == 0)
        return 0;
    std::array<int64_t, kFrames> sorted = deltas_;
    const auto end = sorted.begin() + std::ptrdiff_t(count_);
    const auto middle = sorted.begin() + std::ptrdiff_t(count_ / 2);
    std::nth_element(sorted.begin(), middle, end);
    if (count_ % 2 == 1)
        return *middle;
    const int64_t below = *std::max_element(sorted.begin(), middle);
    return below + (*middle - below) / 2;
}
