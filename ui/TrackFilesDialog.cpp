/*
 * Holds the Track Files choice. rememberedTrackFileOptions and rememberTrackFileOptions read and
 * write it in QSettings, and the dialog edits it. setOptions fills the controls and options()
 * reads them back. refresh runs after every control change and before each show: it enables the
 * controls that apply, checks the pattern, and lists the names from the preview callback. The
 * fixed-names entry is known only by its caption: options() maps that caption to an empty pattern,
 * and setOptions maps an empty pattern back to that entry.
 */
#include "ui/TrackFilesDialog.h"

#include "core/text/TrackNaming.h"
#include "ui/Fonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qs::ui {

namespace {
// The names offered; the first is the fixed names, shown by its caption.
constexpr const char* kFixedNames = "Track000, Track010, ... (fixed)";
// Each offered pattern also carries itself as item data; the fixed entry carries an empty string.
constexpr const char* kPatterns[] = {"%n - %t", "%n - %p - %t", "%n. %t", "%a - %n - %t"};
// At most four names are listed, then "...".
constexpr int kPreviewNames = 4;

constexpr const char* kFormatKey = "trackFiles/format";
constexpr const char* kLevelKey = "trackFiles/flacLevel";
constexpr const char* kPatternKey = "trackFiles/namePattern";
constexpr const char* kPortableKey = "trackFiles/portableNames";

// Every call opens the same store, under identical organisation and application names.
QSettings settings() { return QSettings(QStringLiteral("Quillstone"), QStringLiteral("Quillstone")); }
QString key(const char* name) { return QString::fromLatin1(name); }
} // namespace

GenerationOptions rememberedTrackFileOptions()
{
    const QSettings stored = settings();
    GenerationOptions o;
    // Any stored value other than "flac", including none, leaves the default format.
    if (stored.value(key(kFormatKey)).toString() == QLatin1String("flac"))
        o.format = OutputFormat::Flac;
    bool number = false;
    // A missing or non-numeric value fails toInt and keeps the default; a stored 9 is out of 0..8
    // and is ignored.
    const int level = stored.value(key(kLevelKey)).toInt(&number);
    if (number && level >= 0 && level <= 8)
        o.flacLevel = level;
    const std::string pattern = stored.value(key(kPatternKey)).toString().toStdString();
    // An empty pattern, or one for which namePatternFault returns any text, keeps the default
    // pattern.
    if (!pattern.empty() && namePatternFault(pattern).empty())
        o.namePattern = pattern;
    // With no stored value, the flag reads false.
    o.portableNames = stored.value(key(kPortableKey), false).toBool();
    return o;
}

void rememberTrackFileOptions(const GenerationOptions& options)
{
    QSettings stored = settings();
    // The format is stored as text; the reader checks only for "flac".
    stored.setValue(key(kFormatKey), options.format == OutputFormat::Flac ? QStringLiteral("flac") : QStringLiteral("wav"));
    stored.setValue(key(kLevelKey), options.flacLevel);
    stored.setValue(key(kPatternKey), QString::fromStdString(options.namePattern));
    stored.setValue(key(kPortableKey), options.portableNames);
}

// preview may be empty; refresh then lists no names.
TrackFilesDialog::TrackFilesDialog(std::function<std::vector<std::string>(const GenerationOptions&)> preview)
    : QDialog(nullptr), preview_(std::move(preview))
{
    setObjectName(QStringLiteral("TrackFiles"));
    setWindowTitle(QStringLiteral("Track Files"));
    setWindowModality(Qt::ApplicationModal);
    setFont(windowFont());

    Format = new QComboBox;
    Format->setObjectName(QStringLiteral("Format"));
    Format->addItems({QStringLiteral("WAV"), QStringLiteral("FLAC")});
    FlacLevel = new QSpinBox;
    FlacLevel->setObjectName(QStringLiteral("FlacLevel"));
    FlacLevel->setRange(0, 8);
    // The level until setOptions sets the remembered one.
    FlacLevel->setValue(5);
    FlacLevel->setToolTip(QStringLiteral("0 is fastest, 8 smallest; every level keeps every sample"));
    Names = new QComboBox;
    Names->setObjectName(QStringLiteral("Names"));
    Names->setEditable(true);
    // With NoInsert, a typed pattern is never added to the list; the edit text alone carries it.
    Names->setInsertPolicy(QComboBox::NoInsert);
    Names->addItem(QString::fromUtf8(kFixedNames), QString());
    for (const char* p : kPatterns)
        Names->addItem(QString::fromUtf8(p), QString::fromUtf8(p));
    Names->setToolTip(QStringLiteral("%n track number, %t title, %p performer, %a album, %% a percent sign"));
    Portable = new QCheckBox(QStringLiteral("Only characters &every file system takes"));
    Portable->setObjectName(QStringLiteral("Portable"));
    Preview = new QLabel;
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Preview->setWordWrap(true);

    auto* form = new QFormLayout;
    auto* formatLabel = new QLabel(QStringLiteral("&Format:"));
    formatLabel->setBuddy(Format);
    form->addRow(formatLabel, Format);
    auto* levelLabel = new QLabel(QStringLiteral("FLAC &level:"));
    levelLabel->setBuddy(FlacLevel);
    form->addRow(levelLabel, FlacLevel);
    auto* namesLabel = new QLabel(QStringLiteral("&Names:"));
    namesLabel->setBuddy(Names);
    form->addRow(namesLabel, Names);
    // The empty label puts the check box in line with the fields above it.
    form->addRow(QString(), Portable);
    form->addRow(QStringLiteral("Preview:"), Preview);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    // OK needs no check of its own: refresh disables it while the pattern has a fault.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // currentTextChanged fires at each keystroke in the pattern, so the preview follows the
    // typing.
    connect(Format, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(FlacLevel, &QSpinBox::valueChanged, this, [this] { refresh(); });
    connect(Names, &QComboBox::currentTextChanged, this, [this] { refresh(); });
    connect(Portable, &QCheckBox::toggled, this, [this] { refresh(); });
    // Sets the enabled states and the preview before any setOptions.
    refresh();
}

void TrackFilesDialog::setOptions(const GenerationOptions& options)
{
    // Index 1 is FLAC and 0 is WAV, in the order addItems gave them.
    Format->setCurrentIndex(options.format == OutputFormat::Flac ? 1 : 0);
    FlacLevel->setValue(options.flacLevel);
    // An empty pattern selects the fixed entry; any other pattern goes in as edit text, whether it
    // is offered or not.
    if (options.namePattern.empty())
        Names->setCurrentIndex(0);
    else
        Names->setEditText(QString::fromStdString(options.namePattern));
    Portable->setChecked(options.portableNames);
    refresh();
}

GenerationOptions TrackFilesDialog::options() const
{
    GenerationOptions o;
    o.format = Format->currentIndex() == 1 ? OutputFormat::Flac : OutputFormat::Wav;
    o.flacLevel = FlacLevel->value();
    // The fixed names' caption stands for no pattern.
    const QString text = Names->currentText();
    // A pattern typed identical to the caption also reads as the fixed names.
    o.namePattern = text == QString::fromUtf8(kFixedNames) ? std::string() : text.toStdString();
    o.portableNames = Portable->isChecked();
    return o;
}

void TrackFilesDialog::showEvent(QShowEvent* e)
{
    refresh(); // the tracks or titles may have changed since it was last shown
    QDialog::showEvent(e);
}

void TrackFilesDialog::refresh()
{
    const GenerationOptions o = options();
    // The level applies only to FLAC, and the portable flag only to a pattern.
    FlacLevel->setEnabled(o.format == OutputFormat::Flac);
    Portable->setEnabled(!o.namePattern.empty());
    // The fixed names are never checked for a fault.
    const std::string fault = o.namePattern.empty() ? std::string() : namePatternFault(o.namePattern);
    OkButton->setEnabled(fault.empty());
    if (!fault.empty()) {
        QString text = QString::fromStdString(fault) + QLatin1Char('.');
        // The fault text is shown starting with a capital and ending with a full stop; it is not
        // empty, so text[0] exists.
        text[0] = text[0].toUpper();
        Preview->setText(text);
        return;
    }
    // The callback gets the full options as the controls show them.
    const std::vector<std::string> names = preview_ ? preview_(o) : std::vector<std::string>{};
    QStringList shown;
    for (size_t k = 0; k < names.size() && k < kPreviewNames; ++k)
        shown << QString::fromStdString(names[k]);
    // 10 names list the first 4 and "..."; exactly 4 names list all 4 without it.
    if (names.size() > kPreviewNames)
        shown << QStringLiteral("...");
    Preview->setText(shown.join(QStringLiteral("\n")));
}

} // namespace qs::ui
