#include "ui/TForm3.h"

#include "core/Surface.h"
#include "ui/Fonts.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>

#include <algorithm>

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
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Directory to Generate"));
    setFont(windowFont());
    setFixedSize(200, 282);

    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(0, 0, 201, 20);
    fillVolumes();
    connect(DriveComboBox1, &QComboBox::activated, this, &TForm3::DriveComboBox1Change);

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
    DirectoryListBox1->setGeometry(0, 24, 201, 209);
    DirectoryListBox1->setModel(dirs_);
    DirectoryListBox1->setHeaderHidden(true);
    for (int c = 1; c < dirs_->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    DirectoryListBox1->setUniformRowHeights(true);
    DirectoryListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (modelMoving_ == 0 && current.isValid())
                    currentDir_ = trimmedDir(dirs_->filePath(current));
            });
    const auto modelMoved = [this] {
        modelMoving_ = std::max(0, modelMoving_ - 1);
        if (modelMoving_ == 0)
            showCurrentDirectory();
    };
    connect(dirs_, &QAbstractItemModel::rowsRemoved, this, modelMoved);
    connect(dirs_, &QAbstractItemModel::layoutChanged, this, modelMoved);
    connect(dirs_, &QAbstractItemModel::modelReset, this, modelMoved);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 248, 81, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);

    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(104, 248, 89, 25);
    connect(Button2, &QPushButton::clicked, this, &TForm3::reject);

    browseTo(QDir::homePath());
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
    const QString keep = currentDir_;
    const QModelIndex at = dirs_->index(currentDir_);
    if (at.isValid() && DirectoryListBox1->currentIndex() != at) {
        for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
            DirectoryListBox1->expand(up);
        DirectoryListBox1->setCurrentIndex(at);
        DirectoryListBox1->scrollTo(at);
    }
    // A folder that is gone keeps its text: "Ok" still takes it as given.
    currentDir_ = keep;
}

void TForm3::preset(const std::string& folder)
{
    outputFolder_ = folder;
    browseTo(QString::fromStdString(folder));
}

void TForm3::DriveComboBox1Change() { browseTo(DriveComboBox1->currentData().toString()); }

void TForm3::Button1Click()
{
    const QString dir = trimmedDir(currentDir_);
    outputFolder_ = (dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/')).toStdString();
    main_.setLabelText(LabelId::Label15, outputFolder_);
    closeAndReturn();
}

void TForm3::reject() { closeAndReturn(); }

void TForm3::closeAndReturn()
{
    hide();
    main_.setEnabled(ControlId::Form1, true);
    mainWindow_.show();
    mainWindow_.raise();
    mainWindow_.activateWindow();
}

} // namespace qs::ui
