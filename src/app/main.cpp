#include <QApplication>
#include <QLabel>
#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt switches to the user's locale; frequencies and reports need the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QLabel label("Velmora 3");
    label.show();
    return app.exec();
}
