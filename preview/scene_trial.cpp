/*
 * Runs a scene through a separate renderer process and turns the outcome into an empty string or a
 * one-line reason. RenderHelperPath finds the program, SetRenderHelperEnvironment passes it our
 * process id, and TrialTimeoutMs reads the deadline. TryScene starts the helper and runs a local
 * event loop until the helper finishes, fails to start or is killed at the deadline. It then
 * checks, in order, start failure, lateness, crash, exit code 3, and the file list on standard
 * output.
 */
#include "preview/scene_trial.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTimer>

#include <algorithm>

QString RenderHelperPath() {
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString installed = bin + QStringLiteral(OVIX_RENDER_HELPER_FROM_BIN);
    // Falls back to the program beside our own when the installed path is not executable.
    return QFileInfo(installed).isExecutable() ? installed : bin + QStringLiteral("ovix-render");
}

void SetRenderHelperEnvironment(QProcess& helper) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // It ends with us, and it needs no display: it draws offscreen.
    environment.insert(QStringLiteral("OVIX_RENDER_PARENT"), QString::number(::getpid()));
    helper.setProcessEnvironment(environment);
}

int TrialTimeoutMs() {
    bool number = false;
    const double seconds = QSettings(QStringLiteral("ovix"), QStringLiteral("ovix"))
                               .value(QStringLiteral("preview/trialSeconds"), 60)
                               .toDouble(&number);
    // seconds == seconds is false only for NaN; a setting that is not a number also gives 60000
    // ms.
    if (!number || !(seconds == seconds)) return 60000;
    // Clamped, then rounded to milliseconds: 0.05 s becomes 100 ms, and 1.2345 s gives 1234.5 +
    // 0.5, so 1235 ms.
    return static_cast<int>(std::clamp(seconds, 0.1, 3600.0) * 1000 + 0.5);
}

QString TryScene(const QString& path, CCheckedFiles* checked, int timeoutMs) {
    checked->clear();
    const QString name = QFileInfo(path).fileName();
    // Input goes on while the helper works: a second scene opened meanwhile waits its turn.
    static bool trying = false;
    // loop.exec below still handles input, which can call TryScene again; the static flag refuses
    // that second call instead of starting a second helper.
    if (trying) return QStringLiteral("%1: not read: another scene is still being opened").arg(name);
    trying = true;
    // Its destructor clears the flag on every return below, the early ones included.
    struct CDone {
        ~CDone() { trying = false; }
    } done;
    QProcess helper;
    SetRenderHelperEnvironment(helper);
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    // Its standard output is the list of files it read (render/checked_files.h).
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool late = false;
    QObject::connect(&helper, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only FailedToStart quits here; other errors are left to finished or to the deadline.
    QObject::connect(&helper, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) loop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        late = true;
        helper.kill();
    });
    helper.start(RenderHelperPath(), {QStringLiteral("--vet"), QStringLiteral("--size"), QStringLiteral("64x48"),
                                QStringLiteral("--scene"), path, QStringLiteral("0 0 10"), QStringLiteral("0 0 0"),
                                QStringLiteral("0 1 0")});
    deadline.start(timeoutMs);
    // When start failed at once the helper is already NotRunning, and nothing would ever quit the
    // loop, so it is skipped.
    if (helper.state() != QProcess::NotRunning) loop.exec();
    if (helper.error() == QProcess::FailedToStart) {
        return QStringLiteral("%1: not read: the renderer %2 cannot be run").arg(name, helper.program());
    }
    // No helper outlives this function: one still running is killed and waited for, up to 5 s.
    if (helper.state() != QProcess::NotRunning) {
        helper.kill();
        helper.waitForFinished(5000);
    }
    // Checked before the crash test, because a helper killed at the deadline also reports a crash
    // exit.
    if (late) {
        return QStringLiteral("%1: not read: the renderer did not finish it within %2 s")
            .arg(name, QString::number(timeoutMs / 1000.0));
    }
    if (helper.exitStatus() == QProcess::CrashExit) {
        return QStringLiteral("%1: not read: it crashed the renderer").arg(name);
    }
    if (helper.exitCode() == 3) {
        return QStringLiteral("%1: not read: a file name in it names no regular file (a device, FIFO or folder)").arg(name);
    }
    const QByteArray read = helper.readAllStandardOutput();
    // Even a clean exit fails unless the output parses as the list of checked files.
    if (!ReadCheckedFiles(std::string_view(read.constData(), static_cast<std::size_t>(read.size())), checked)) {
        return QStringLiteral("%1: not read: the renderer did not say which files it read").arg(name);
    }
    return {};
}
