// The yardstick for the window's start-up: the same widgets, texts, fonts and images as the
// calculator, put together with plain Qt and nothing else.
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Builds the calculator's dialog with plain Qt alone: a fixed 434 by 202 window with the same
// title, icon and 8-point system font, three monospaced input boxes, a read-only result box, five
// buttons, four labels and the icon picture, each placed by absolute geometry, and then runs it.
// Every widget gets the dialog as its parent, so they all live and go with the dialog on the
// stack.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Ovix");
    const QIcon icon(":/res/ovix.ico");
    dialog.setWindowIcon(icon);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    dialog.setFont(font);
    dialog.setFixedSize(434, 202);

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    const char* inputs[] = {"0 0 10", "0 0 0", "0 1 0"};
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(inputs[i], &dialog);
        edit->setFont(mono);
        // The rows step 39 pixels, so the boxes sit at y = 11, 50 and 89, and the buttons beside
        // them use the same rows.
        edit->setGeometry(84, 11 + 39 * i, 238, 23);
    }
    auto* result = new QPlainTextEdit("Viewpoint { position 0 0 10 orientation 0 1 0 0 }", &dialog);
    result->setReadOnly(true);
    result->setFont(mono);
    result->setGeometry(84, 125, 238, 65);

    const char* buttons[] = {"&Update", "&Help", "&About"};
    for (int i = 0; i < 3; ++i) (new QPushButton(buttons[i], &dialog))->setGeometry(334, 11 + 39 * i, 88, 23);
    (new QPushButton("E&xit", &dialog))->setGeometry(334, 167, 88, 23);
    const char* labels[] = {"Position:", "Target:", "Up:", "Result:"};
    const int labelY[] = {11, 55, 94, 127};
    for (int i = 0; i < 4; ++i) (new QLabel(labels[i], &dialog))->setGeometry(12, labelY[i], 50, 14);
    auto* iconLabel = new QLabel(&dialog);
    // The 32 by 32 picture is taken from the same icon as the window's, not loaded a second time.
    iconLabel->setPixmap(icon.pixmap(32, 32));
    iconLabel->setGeometry(385, 124, 32, 32);
    auto* copy = new QPushButton(&dialog);
    copy->setIcon(QIcon(":/res/copyu.bmp"));
    copy->setIconSize(QSize(23, 22));
    copy->setGeometry(334, 128, 23, 22);

    // Blocks in the dialog's own event loop until it closes and returns its result code as the
    // process's exit status.
    return dialog.exec();
}
