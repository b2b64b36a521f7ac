#include "ui/ShortcutsDialog.h"

#include "ui/Fonts.h"
#include "ui/KeyMap.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include <algorithm>

namespace qs::ui {

namespace {
// Wide enough for the longest description on one line; tall enough for
// about 25 rows. Cut down to the screen when shown.
constexpr QSize kPreferred(760, 640);
} // namespace

ShortcutsDialog::ShortcutsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShortcutsBox"));
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    setFont(windowFont());
    setSizeGripEnabled(true);

    Table = new QTableWidget(0, 2, this);
    Table->setObjectName(QStringLiteral("ShortcutsTable"));
    Table->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("What it does")});
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setTabKeyNavigation(false);
    Table->setWordWrap(false);
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    Table->horizontalHeader()->setSectionResizeMode(KeyColumn, QHeaderView::ResizeToContents);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The key map's rows, in its order: the keys Help lists are the keys bound.
    const std::span<const KeyMapRow> rows = keyMap();
    Table->setRowCount(static_cast<int>(rows.size()));
    int row = 0;
    for (const KeyMapRow& r : rows) {
        const QString keys = QString::fromUtf8(r.keys);
        const QString what = QString::fromUtf8(r.what);
        if (what.isEmpty()) {
            // A group's heading across both columns; not a row to select.
            auto* heading = new QTableWidgetItem(keys);
            QFont italic = heading->font();
            italic.setItalic(true);
            heading->setFont(italic);
            heading->setFlags(Qt::ItemIsEnabled);
            Table->setItem(row, KeyColumn, heading);
            Table->setSpan(row, KeyColumn, 1, 2);
        } else {
            auto* key = new QTableWidgetItem(keys);
            QFont bold = key->font();
            bold.setBold(true);
            key->setFont(bold);
            auto* whatItem = new QTableWidgetItem(what);
            // A narrowed dialog cuts the text short: the whole of it here.
            whatItem->setToolTip(what);
            Table->setItem(row, KeyColumn, key);
            Table->setItem(row, WhatColumn, whatItem);
        }
        ++row;
    }

    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Table, 1);
    all->addLayout(buttons);
    setMinimumSize(320, 200);
    resize(kPreferred);
}

void ShortcutsDialog::fitOver(const QWidget& window)
{
    const QScreen* shown = window.screen();
    if (!shown)
        return;
    const QRect room = shown->availableGeometry();
    // The frame around the client area, guessed before the window manager
    // has framed the dialog once.
    QMargins chrome(frameGeometry().left() - geometry().left(), geometry().top() - frameGeometry().top(),
                    frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    if (chrome.isNull())
        chrome = QMargins(4, 30, 4, 4);
    const QSize most(room.width() - chrome.left() - chrome.right(), room.height() - chrome.top() - chrome.bottom());
    resize(size().boundedTo(most).expandedTo(minimumSize()));
    // Over the middle of the window, held within the free area.
    const QRect over = window.isVisible() ? window.frameGeometry() : room;
    const QSize frame(width() + chrome.left() + chrome.right(), height() + chrome.top() + chrome.bottom());
    QPoint at = over.center() - QPoint(frame.width() / 2, frame.height() / 2);
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
    move(at);
}

} // namespace qs::ui
