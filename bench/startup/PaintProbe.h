// Start-up probe shared by the two benchmark programs: prints the monotonic
// clock (nanoseconds) once the first top-level window has been painted. With
// PAINT_PROBE_EXIT=1 in the environment the process then ends at once, so
// that a profiler's totals (callgrind's instruction count) stop at the first
// frame.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

class PaintProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            seen_ = true;
            // The zero timer runs once this paint, the children's and the
            // flush to the screen are done.
            QTimer::singleShot(0, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("painted %lld\n",
                            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                // No destructors, no event loop: what follows the frame is not counted.
                if (const char* end = std::getenv("PAINT_PROBE_EXIT"); end && std::strcmp(end, "1") == 0)
                    _exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};
