#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavisto"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tavisto"));
    auto* label = new QLabel(QStringLiteral("Tavisto"), &window);
    label->setAccessibleName(QStringLiteral("Tavisto"));
    window.setCentralWidget(label);
    window.resize(480, 320);
    window.show();
    return QApplication::exec();
}
