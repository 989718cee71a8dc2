#include "shell/EmbeddedWindow.h"

#include "shell/Controls.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QShowEvent>

namespace shell {

EmbeddedWindow::EmbeddedWindow(QWidget& main) { embedIn(*this, main); }

void EmbeddedWindow::makeCloseButton(int left, int top, int width, int height)
{
    closeButton_ = makeButton(this, tr("Close"), left, top, width, height);
    connect(closeButton_, &QPushButton::clicked, this, [this] { close(); });
}

void EmbeddedWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // the program coming back from being minimised
    raise();
    aboutToShow();
    if (closeButton_ != nullptr)
        closeButton_->setFocus();
}

void EmbeddedWindow::closeEvent(QCloseEvent* event)
{
    // Hidden, not destroyed: the window stays alive for the next showing.
    hide();
    QWidget::closeEvent(event);
}

} // namespace shell
