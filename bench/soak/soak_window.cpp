// Drives the real calculator window on the offscreen platform through many Update and Copy
// cycles with changing inputs, and reports resident memory after a warm-up and at the end:
// a leak per cycle would show as growth.
//   soak_window [CYCLES]
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/window_functions.h"
#include "res/resource.h"
#include "ui/calc_dlg.h"

namespace {

constexpr long kLimitKiB = 1024;
constexpr int kWarmUp = 2000;

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

// Inputs change every cycle; every seventh position holds only two numbers and is cleared.
void SetInputs(QWidget* window, int cycle) {
    const auto set = [&](int id, const QString& text) {
        qobject_cast<QLineEdit*>(GetDlgItem(window, id))->setText(text);
    };
    const int a = cycle % 97, b = cycle % 89, c = cycle % 83;
    set(IDC_POSITION, cycle % 7 == 0 ? QString("%1 %2").arg(a).arg(b)
                                     : QString("%1.%2 %3 -%4").arg(a).arg(c).arg(b).arg(c));
    set(IDC_TARGET, QString("%1,%2,%3").arg(c - 40).arg(a / 3.0).arg(b - 44));
    set(IDC_UP, QString("0 1 %1").arg((cycle % 11) / 10.0));
}

void Cycle(QWidget* window, int cycle) {
    SetInputs(window, cycle);
    QTest::mouseClick(GetDlgItem(window, IDC_UPDATE), Qt::LeftButton);
    QTest::mouseClick(GetDlgItem(window, IDC_COPY), Qt::LeftButton);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 100000;

    CCalcDlg dlg;
    dlg.SetDefaults();
    long startKiB = 0, endKiB = 0;
    std::string lastCopy;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(dlg.m_hWnd);
        for (int i = 0; i < kWarmUp; ++i) Cycle(window, i);
        startKiB = ResidentKiB();
        for (int i = 0; i < cycles; ++i) Cycle(window, kWarmUp + i);
        endKiB = ResidentKiB();
        lastCopy = QGuiApplication::clipboard()->text().toStdString();
        window->done(IDOK);
    });
    dlg.DoModal();

    const long growth = endKiB - startKiB;
    std::printf("soak: %d Update and Copy cycles after %d to warm up; last copied: %s\n", cycles, kWarmUp,
                lastCopy.c_str());
    std::printf("resident memory: %ld KiB at the start, %ld KiB at the end, growth %ld KiB (limit %ld KiB): %s\n",
                startKiB, endKiB, growth, kLimitKiB, growth <= kLimitKiB ? "met" : "NOT MET");
    return growth <= kLimitKiB ? 0 : 1;
}
