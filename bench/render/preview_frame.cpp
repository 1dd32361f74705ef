// From a new camera in the Preview (what the calculator's Update hands it) to that picture on
// screen, the view's frame swapped, with a scene file, at 640x480; run under an X server (Mesa's
// llvmpipe draws). Prints the first picture's time, and the median and the slowest of the frames
// after it.
// usage: preview_frame SCENE.wrl [FRAMES]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "preview/preview_window.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_frame SCENE.wrl [FRAMES]\n");
        return 2;
    }
    const int frames = argc > 2 ? std::atoi(argv[2]) : 40;
    CPreviewWindow preview(nullptr);
    preview.View()->setFixedSize(640, 480);
    preview.OpenScene(QString::fromLocal8Bit(argv[1]));
    preview.SetCamera("0 12 24", "0 0 0", "0 1 0");
    CPreviewView* view = preview.View();
    auto waitForSwap = [&] {
        QEventLoop loop;
        QObject::connect(view, &QOpenGLWidget::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // The first picture of a scene is drawn without any cache, on the thread that answers input.
    QElapsedTimer first;
    first.start();
    preview.show();
    waitForSwap();
    const double firstMs = first.nsecsElapsed() / 1e6;

    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < frames; ++i) {
        // The camera goes round the scene, a new picture each time.
        const double angle = 0.1 * (i + 1);
        const std::string position = std::to_string(24 * std::sin(angle)) + " 12 " + std::to_string(24 * std::cos(angle));
        timer.start();
        preview.SetCamera(position, "0 0 0", "0 1 0");
        waitForSwap();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("preview, %dx%d: first picture %.1f ms; %d frames after it: median %.1f ms, slowest %.1f ms\n",
                view->width(), view->height(), firstMs, frames, ms[ms.size() / 2], ms.back());
    return 0;
}
