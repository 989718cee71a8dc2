#pragma once

// A window shown inside the main window: borderless, covering the main
// window's whole client area when shown, hidden again when closed.

#include <QWidget>

class QPushButton;

namespace shell {

class EmbeddedWindow : public QWidget {
    Q_OBJECT

public:
    // Embeds itself in `main`, hidden.
    explicit EmbeddedWindow(QWidget& main);

    // The button that closes the window; null until the window made it.
    QPushButton* closeButton() const { return closeButton_; }

protected:
    // Every showing, with the window already on top.
    virtual void aboutToShow() = 0;
    // Makes the button that closes the window (hides it; it stays alive
    // for the next showing) at the place the window's design gives.
    void makeCloseButton(int left, int top, int width, int height);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* closeButton_ = nullptr;
};

} // namespace shell
