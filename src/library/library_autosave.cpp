#include "library/roland_library.h"

#include <cmath>
#include <memory>

namespace padwright {

void RolandLibrary::scheduleAutoSave() {
    if (!autoSaveEnabled_)
        return;
    // An interval that is not a finite number above zero would make the timer spin or never
    // fire; it counts as the default.
    const double interval = std::isfinite(autoSaveInterval_) && autoSaveInterval_ > 0
                                ? autoSaveInterval_
                                : defaultAutoSaveInterval;
    std::weak_ptr<RolandLibrary*> alive = lifetime_;
    autoSaveTimer_ = mainQueue_.startRepeatingTimer(interval, [alive] {
        if (auto self = alive.lock(); self && *self != nullptr)
            (*self)->autoSaveTimerFired();
    });
}

void RolandLibrary::restartAutoSave() {
    if (autoSaveTimer_) {
        autoSaveTimer_->stop();
        autoSaveTimer_.reset();
    }
    scheduleAutoSave();
}

void RolandLibrary::autoSaveTimerFired() {
    if (!hasUnsavedChanges() || isExporting_ || isOpening())
        return;
    std::weak_ptr<RolandLibrary*> alive = lifetime_;
    mainQueue_.post([alive] {
        auto self = alive.lock();
        // A save started since the tick covers the changes; the next tick tries again.
        if (!self || *self == nullptr || (*self)->isExporting_ || (*self)->isOpening())
            return;
        (*self)->save([](const Result<void>&) {});
    });
}

} // namespace padwright
