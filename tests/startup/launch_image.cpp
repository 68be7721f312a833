// The program's own start on an image read from a file, for the tests of
// damaged images: the same loader, binding and frtMain as the program, on
// the platform the environment names (offscreen in the tests). Every modal
// box is closed as soon as it shows, its text written to standard output;
// a start that is still running after a while ends with status 0, which the
// tests take as a failure.
#include "frt/ui/QtUi.h"
#include "zudezuz/Start.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int closeTickMilliseconds = 20;
constexpr int runningLimitMilliseconds = 20000;

// Lives until the process ends: the loaded program refers to its bytes.
std::vector<std::uint8_t> image;

void closeModalBoxes()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        std::printf("box \"%s\": %s\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
    else
        std::printf("modal window \"%s\"\n", qPrintable(modal->windowTitle()));
    std::fflush(stdout);
    modal->close();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: launch_image IMAGE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 2;
    }
    image.assign(std::istreambuf_iterator<char>(in), {});

    frt::ui::QtUi ui("zudezuz");
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, closeModalBoxes);
    closer.start(closeTickMilliseconds);
    QTimer::singleShot(runningLimitMilliseconds, [] {
        std::printf("still running: the image started\n");
        std::fflush(stdout);
        QApplication::exit(0);
    });
    zudezuz::start(ui, image);
}
