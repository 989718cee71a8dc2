#pragma once

// InfoWindow: how to use the program and what it is, shown inside the main
// window over its controls until it is closed.

#include "platform/Clock.h"
#include "shell/EmbeddedWindow.h"

class QPlainTextEdit;

namespace shell {

class MainWindow;

// The about text's placeholders.
inline constexpr const char* AppNamePlaceholder = "xappnamex";
inline constexpr const char* VersionPlaceholder = "xversionx";
inline constexpr const char* YearPlaceholder = "xjaartalx";

class InfoWindow : public EmbeddedWindow {
    Q_OBJECT

public:
    // Embeds itself in `main`, hidden. `clock` gives the year shown and
    // must outlive the window.
    InfoWindow(MainWindow& main, platform::Clock& clock);

    // How to start, pause and answer.
    QPlainTextEdit* usageBox() const { return usageBox_; }
    // The program's name and version, its years and web site.
    QPlainTextEdit* aboutBox() const { return aboutBox_; }
    // How to name a single note, with the buttons or the letter keys.
    QPlainTextEdit* namesBox() const { return namesBox_; }

protected:
    // Fills the placeholders of the about text; a second showing finds
    // none left.
    void aboutToShow() override;

private:
    QPlainTextEdit* usageBox_ = nullptr;
    QPlainTextEdit* aboutBox_ = nullptr;
    QPlainTextEdit* namesBox_ = nullptr;
    platform::Clock& clock_;
};

} // namespace shell
