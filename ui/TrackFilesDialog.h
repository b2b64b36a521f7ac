#pragma once
// Tracks > "Track Files...": what "Generate Files" writes. The format (WAV, the
// default, or FLAC with its compression level), and how the files are named:
// the fixed names (Track000.wav, Track010.wav, ...) or a pattern over the
// titles (%n number, %t title, %p performer, %a album), optionally kept to
// characters every file system takes. A preview shows the first names the
// current tracks and titles would get. Nothing is written here: "OK" keeps
// the choice for the next "Generate Files".

#include "export/Generation.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qs::ui {

class TrackFilesDialog : public QDialog {
    Q_OBJECT

public:
    // preview gives the names the current tracks would get with options.
    explicit TrackFilesDialog(std::function<std::vector<std::string>(const GenerationOptions&)> preview);

    // Fills the controls from options; what they show is options() again.
    void setOptions(const GenerationOptions& options);
    // The format, level, pattern and portable flag the controls hold (no
    // texts, no encoder: the window adds those when it generates).
    GenerationOptions options() const;

    QComboBox* Format;     // "WAV", "FLAC"
    QSpinBox* FlacLevel;   // 0..8, only with FLAC
    QComboBox* Names;      // editable: "" = the fixed names, or a pattern
    QCheckBox* Portable;
    QLabel* Preview;       // the first names, or why the pattern cannot name
    QPushButton* OkButton; // off while the pattern has a fault

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();

    std::function<std::vector<std::string>(const GenerationOptions&)> preview_;
};

// The choice last accepted, in this run or an earlier one (the user's
// QSettings, as the waveform panel keeps its own): format, level, pattern
// and portable flag over the defaults. What no dialog could have accepted
// (a level out of range, a pattern with a fault) is left at its default.
GenerationOptions rememberedTrackFileOptions();
void rememberTrackFileOptions(const GenerationOptions& options);

} // namespace qs::ui
