#include "ui/TForm3.h"

#include "session/Surface.h"
#include "ui/Fonts.h"
#include "ui/TForm5.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QStorageInfo>
#include <QTreeView>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace qs::ui {

namespace {
// A directory path without its trailing "/", except the root itself.
QString trimmedDir(QString dir)
{
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir.isEmpty() ? QStringLiteral("/") : dir;
}

bool isUnder(const QString& dir, const QString& root)
{
    return root == QLatin1String("/") || dir == root || dir.startsWith(root + QLatin1Char('/'));
}
} // namespace

TForm3::TForm3(Surface& main, QWidget& mainWindow) : QDialog(nullptr), main_(main), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Directory to Generate"));
    setFont(windowFont());
    // Wide enough for the title and an ordinary path in the path field; the
    // tree takes whatever room the user gives the dialog beyond that.
    setMinimumSize(360, 300);
    resize(480, 440);

    buildPathControls();
    buildTree();
    buildButtons();
    buildLayout();
    browseTo(QDir::homePath());
}

void TForm3::buildPathControls()
{
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    fillVolumes();
    connect(DriveComboBox1, &QComboBox::activated, this, &TForm3::DriveComboBox1Change);
    // A closed picker takes no type-ahead, arrows or wheel: each would pick a
    // volume the user never chose (a path typed here once picked "/").
    DriveComboBox1->installEventFilter(this);

    PathEdit1 = new QLineEdit(this);
    PathEdit1->setObjectName(QStringLiteral("PathEdit1"));
    // Enter is taken here, before the dialog could press its default button.
    PathEdit1->installEventFilter(this);

    PathHint1 = new QLabel(this);
    PathHint1->setObjectName(QStringLiteral("PathHint1"));
    PathHint1->setWordWrap(true);
    PathHint1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette warning = PathHint1->palette();
    warning.setColor(QPalette::WindowText, QColor(0xc0, 0, 0));
    PathHint1->setPalette(warning);
    PathHint1->hide();
    // The complaint was about the text as it was; editing answers it.
    connect(PathEdit1, &QLineEdit::textEdited, PathHint1, &QWidget::hide);
}

void TForm3::buildTree()
{
    dirs_ = new QFileSystemModel(this);
    dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirs_->setReadOnly(true);
    // The model fills and re-sorts folders in the background. When it takes
    // away rows, the tree moves its current item by itself; that is no choice
    // of the user's. Connected before the tree, so these run first.
    const auto modelMoves = [this] { ++modelMoving_; };
    connect(dirs_, &QAbstractItemModel::rowsAboutToBeRemoved, this, modelMoves);
    connect(dirs_, &QAbstractItemModel::layoutAboutToBeChanged, this, modelMoves);
    connect(dirs_, &QAbstractItemModel::modelAboutToBeReset, this, modelMoves);
    dirs_->setRootPath(QStringLiteral("/"));

    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(dirs_);
    DirectoryListBox1->setHeaderHidden(true);
    for (int c = 1; c < dirs_->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    DirectoryListBox1->setUniformRowHeights(true);
    DirectoryListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (modelMoving_ == 0 && !steering_ && current.isValid())
                    followTree(trimmedDir(dirs_->filePath(current)));
            });
    const auto modelMoved = [this] {
        modelMoving_ = std::max(0, modelMoving_ - 1);
        if (modelMoving_ == 0)
            showCurrentDirectory();
    };
    connect(dirs_, &QAbstractItemModel::rowsRemoved, this, modelMoved);
    connect(dirs_, &QAbstractItemModel::layoutChanged, this, modelMoved);
    connect(dirs_, &QAbstractItemModel::modelReset, this, modelMoved);
}

void TForm3::buildButtons()
{
    NewFolderButton1 = new QPushButton(QStringLiteral("New Folder"), this);
    NewFolderButton1->setObjectName(QStringLiteral("NewFolderButton1"));
    connect(NewFolderButton1, &QPushButton::clicked, this, &TForm3::NewFolderButton1Click);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter in the tree or the picker means "Ok". Without this the dialog
    // would make the first button of its focus chain, "New Folder", default.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);

    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, &TForm3::reject);
}

void TForm3::buildLayout()
{
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(NewFolderButton1);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(DriveComboBox1);
    column->addWidget(PathEdit1);
    column->addWidget(PathHint1);
    column->addWidget(DirectoryListBox1, 1);
    column->addLayout(buttons);
}

void TForm3::fillVolumes()
{
    QStringList roots{QStringLiteral("/"), trimmedDir(QDir::homePath())};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            roots << trimmedDir(volume.rootPath());
    roots.removeDuplicates();
    roots.sort();
    for (const QString& root : roots)
        DriveComboBox1->addItem(root, root);
}

void TForm3::browseTo(const QString& dir)
{
    currentDir_ = trimmedDir(dir);
    showPath();
    // The volume the folder lies on: the longest listed root above it.
    int best = -1;
    for (int i = 0; i < DriveComboBox1->count(); ++i) {
        const QString root = DriveComboBox1->itemData(i).toString();
        if (isUnder(currentDir_, root) && (best < 0 || root.size() > DriveComboBox1->itemData(best).toString().size()))
            best = i;
    }
    if (best >= 0)
        DriveComboBox1->setCurrentIndex(best);

    showCurrentDirectory();
}

void TForm3::showCurrentDirectory()
{
    // Expanding and moving the tree reports current items on the way; none of
    // them is the user's choice. A folder that is gone keeps its text: "Ok"
    // still takes it as given.
    const QScopedValueRollback<bool> steering(steering_, true);
    const QModelIndex at = dirs_->index(currentDir_);
    if (at.isValid() && DirectoryListBox1->currentIndex() != at) {
        for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
            DirectoryListBox1->expand(up);
        DirectoryListBox1->setCurrentIndex(at);
        DirectoryListBox1->scrollTo(at);
    }
}

void TForm3::followTree(const QString& dir)
{
    // Unchanged when the model merely re-sorts: a path being typed, or a
    // refusal being shown, stays.
    if (dir == currentDir_)
        return;
    currentDir_ = dir;
    showPath();
}

void TForm3::showPath()
{
    PathEdit1->setText(currentDir_);
    PathHint1->hide();
}

void TForm3::refusePath(const QString& why)
{
    // The typed text stays, to be corrected.
    PathHint1->setText(why);
    PathHint1->show();
    PathEdit1->setFocus();
}

void TForm3::preset(const std::string& folder)
{
    outputFolder_ = folder;
    browseTo(QString::fromStdString(folder));
}

void TForm3::DriveComboBox1Change() { browseTo(DriveComboBox1->currentData().toString()); }

std::optional<QString> TForm3::typedFolder()
{
    QString typed = PathEdit1->text().trimmed();
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        typed = QDir::homePath() + typed.mid(1);
    // A relative path is taken from the folder the tree shows.
    const QString path = QDir::cleanPath(QDir(currentDir_).absoluteFilePath(typed));
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        // A folder for a new job is often typed before it exists: offered,
        // with every missing folder on the way.
        const Question make = yesNoQuestion(
            QStringLiteral("Make the folder %1?").arg(path).toStdString(), "Change Dir", Choice::Yes);
        if (main_.ask(make) != Choice::Yes) {
            refusePath(QStringLiteral("No such folder: %1").arg(path));
            return std::nullopt;
        }
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
        if (error) {
            refusePath(QStringLiteral("Cannot make the folder %1: %2").arg(path, QString::fromStdString(error.message())));
            return std::nullopt;
        }
        return trimmedDir(path);
    }
    if (!info.exists())
        refusePath(QStringLiteral("No such folder: %1").arg(path));
    else if (!info.isDir())
        refusePath(QStringLiteral("Not a folder: %1").arg(path));
    else
        return trimmedDir(path);
    return std::nullopt;
}

bool TForm3::pathEdited() const
{
    const QString typed = PathEdit1->text().trimmed();
    return !typed.isEmpty() && typed != currentDir_;
}

void TForm3::PathEdit1Enter()
{
    if (PathEdit1->text().trimmed().isEmpty()) {
        showPath();
        return;
    }
    // The field names the folder shown: nothing is left to browse, so Enter
    // takes it, as "Ok" does.
    if (!pathEdited()) {
        Button1Click();
        return;
    }
    if (const std::optional<QString> folder = typedFolder())
        browseTo(*folder);
}

void TForm3::NewFolderButton1Click()
{
    // Under the folder typed, when one is: the tree goes there first.
    if (pathEdited()) {
        const std::optional<QString> typed = typedFolder();
        if (!typed)
            return;
        browseTo(*typed);
    }
    const QString inFolder = currentDir_;
    const std::optional<std::string> answer = main_.chooseFolderName(QFile::encodeName(inFolder).toStdString());
    if (!answer)
        return;
    // Spaces at either end are invisible in every later listing: not kept.
    const QString name = QFile::decodeName(QByteArray::fromStdString(*answer)).trimmed();
    const QString path = inFolder == QLatin1String("/") ? QLatin1Char('/') + name : inFolder + QLatin1Char('/') + name;
    QString reason;
    if (name.isEmpty())
        reason = QStringLiteral("no name was given");
    else if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        reason = QStringLiteral("a folder name cannot contain \"/\"");
    else if (name == QLatin1String(".") || name == QLatin1String(".."))
        reason = QStringLiteral("\"%1\" is not a name a new folder can have").arg(name);
    else {
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0777) != 0)
            reason = QString::fromStdString(std::generic_category().message(errno));
    }
    if (!reason.isEmpty()) {
        const QString shown = name.isEmpty() ? inFolder : path;
        main_.showMessage(QStringLiteral("Cannot create the folder %1: %2.").arg(shown, reason).toStdString(),
                          "New Folder", MessageIcon::Warning);
        return;
    }
    browseTo(path);
}

void TForm3::Button1Click()
{
    // A path typed and not yet entered is what the user means: taken when it
    // names a folder, refused in plain words otherwise, the dialog kept open.
    if (pathEdited()) {
        const std::optional<QString> folder = typedFolder();
        if (!folder)
            return;
        browseTo(*folder);
    }
    const QString dir = trimmedDir(currentDir_);
    outputFolder_ = (dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/')).toStdString();
    main_.setLabelText(LabelId::Label15, outputFolder_);
    closeAndReturn();
}

void TForm3::reject() { closeAndReturn(); }

void TForm3::showEvent(QShowEvent* e)
{
    // A refusal from an earlier showing no longer applies.
    showPath();
    QDialog::showEvent(e);
    // Not when the window manager restores it: the user may have moved it.
    if (!e->spontaneous()) {
        showOverMainWindow(*this, mainWindow_);
        // Opens on the current folder, wherever the tree was scrolled to.
        DirectoryListBox1->scrollTo(DirectoryListBox1->currentIndex());
    }
}

bool TForm3::eventFilter(QObject* watched, QEvent* e)
{
    // view() is asked only for the events that matter: it makes the list on
    // first use, and that sends the picker events of its own.
    if (watched == DriveComboBox1 && (e->type() == QEvent::Wheel || e->type() == QEvent::KeyPress) &&
        !DriveComboBox1->view()->isVisible()) {
        if (e->type() == QEvent::Wheel)
            return true;
        if (e->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(e);
            const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
                return plain; // Alt+Down still opens the list
            default:
                break;
            }
            // Text typed here is a path: it goes to the path field.
            if (plain && !key->text().isEmpty() && key->text().at(0).isPrint() && key->key() != Qt::Key_Space) {
                PathEdit1->setFocus();
                if (!pathEdited())
                    PathEdit1->selectAll(); // a new path, not an addition to the one shown
                QApplication::sendEvent(PathEdit1, e);
                return true;
            }
        }
    }
    if (watched == PathEdit1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PathEdit1Enter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TForm3::closeAndReturn()
{
    hide();
    main_.setEnabled(ControlId::Form1, true);
    mainWindow_.show();
    mainWindow_.raise();
    mainWindow_.activateWindow();
}

} // namespace qs::ui
