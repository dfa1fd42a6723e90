#pragma once

#include "library/ports.h"

#include <QThreadPool>

namespace padwright {

// Background jobs on a thread pool of its own. Destroying it waits for every job that runs or
// waits, so a save in flight finishes writing before the program ends.
class QtBackgroundWork final : public BackgroundWork {
public:
    QtBackgroundWork();
    ~QtBackgroundWork() override;

    void start(std::function<void()> job) override;
    // Waits for every started job.
    void waitForDone();

private:
    QThreadPool pool_;
};

} // namespace padwright
