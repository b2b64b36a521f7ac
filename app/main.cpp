// Quillstone's window. "quillstone FILE" opens FILE at start-up exactly as
// File > "Open" does after FILE has been chosen in the dialog.

#include "core/Version.h"
#include "platform/PlatformMciChannel.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <exception>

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
        window.show();
        const QStringList files = options.positionalArguments();
        if (!files.isEmpty()) {
            window.queueOpenAnswer(QFileInfo(files.constFirst()).absoluteFilePath().toStdString());
            // Once the window is up, as if the user had chosen File > "Open".
            QTimer::singleShot(0, &window, [&window] { window.Open1->trigger(); });
        }
        QApplication::exec();
    } catch (const std::exception& e) {
        // Only what escaped every handler's own guard lands here: the window is
        // gone, so say so and end with a failure status.
        QMessageBox::warning(nullptr, QStringLiteral("Quillstone"), QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
