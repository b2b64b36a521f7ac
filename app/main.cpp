// Quillstone's window. "quillstone FILE" opens FILE at start-up exactly as
// File > "Open" does after FILE has been chosen in the dialog.

#include "core/Version.h"
#include "platform/PlatformMciChannel.h"
#include "ui/TForm1.h"
#include "ui/WaveformPanel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <memory>
#include <unistd.h>

namespace {

// SIGINT, SIGTERM and SIGHUP (a logout) close the window as its close box
// does: a load under way is cancelled before its next second, a generation
// stops at its next block and removes its unfinished track first. Nobody may be there to answer whether to save
// the break points: a signal closes without asking. The handler only
// writes to a pipe; the window's thread reads it.
int g_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_signal = 0;

extern "C" void noteStopSignal(int signal)
{
    g_signal = signal;
    const char byte = 1;
    (void)!::write(g_signalPipe[1], &byte, 1);
}

bool catchStopSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    return true;
}

// The file named on the command line, as the bytes the system gave us: a
// name that is no valid text in the locale's encoding still names the file.
// Made absolute, as a file dialog answers. Options were checked by the parser.
std::optional<std::string> fileArgument(int argc, char** argv)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
            continue;
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(arg, ec);
        return ec ? arg : absolute.string();
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    // Past a file size limit a write must fail with an error the track writer
    // reports and cleans up after, not kill the program mid-track.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillstone"));
    QApplication::setApplicationVersion(QString::fromUtf8(qs::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("quillstone"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillstone")));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Cuts one long WAV recording into track files."));
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A WAV recording to open."), QStringLiteral("[file]"));
    options.process(app);

    try {
        qs::PlatformMciChannel channel;
        qs::ui::TForm1 window(channel);
        qs::ui::installWaveformPanel(window);
        std::unique_ptr<QSocketNotifier> stopSignals;
        if (catchStopSignals()) {
            stopSignals = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
            QObject::connect(stopSignals.get(), &QSocketNotifier::activated, &window, [&window] {
                char bytes[16];
                while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
                }
                window.closeUnasked();
            });
        }
        window.show();
        if (const std::optional<std::string> file = fileArgument(argc, argv)) {
            window.queueOpenAnswer(*file);
            // Once the window is up, as if the user had chosen File > "Open".
            QTimer::singleShot(0, &window, [&window] { window.Open1->trigger(); });
        }
        QApplication::exec();
        if (g_signal != 0)
            return 128 + g_signal; // as if the signal had ended the program
    } catch (const std::exception& e) {
        // Only what escaped every handler's own guard lands here: the window is
        // gone, so say so and end with a failure status.
        QMessageBox::warning(nullptr, QStringLiteral("Quillstone"), QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
