#include "platform/qt_background_work.h"

namespace padwright {

QtBackgroundWork::QtBackgroundWork() = default;

QtBackgroundWork::~QtBackgroundWork() {
    pool_.waitForDone();
}

void QtBackgroundWork::start(std::function<void()> job) {
    pool_.start(std::move(job));
}

void QtBackgroundWork::waitForDone() {
    pool_.waitForDone();
}

} // namespace padwright
