// ZmIDE: the script development environment.
#include <QApplication>
#include <QStringList>

#include "ZmIDEMain.h"
#include "zide/Ostrel32Library.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(zide::kApplicationTitle);
    QApplication::setApplicationDisplayName(zide::kApplicationTitle);
    auto library = zide::CreateOstrel32Library();
    QStringList args = QApplication::arguments();
    args.removeFirst();
    zide::TZmIDEForm form(*library, args);
    form.show();
    return app.exec();
}
