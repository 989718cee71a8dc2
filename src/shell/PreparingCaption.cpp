/*
 * Shows, in a label, how far the run's preparation has got as a percentage, and clears it once the
 * run is prepared.
 */
#include "shell/PreparingCaption.h"

#include <QCoreApplication>
#include <QString>

namespace shell {

PreparingCaption::PreparingCaption(engine::PracticeRun& run, platform::TextLabel& label)
    : run_(run),
      label_(label)
{
    // Starts blank, so no old percentage shows.
    label_.setText("");
    // The caption is removed again in the destructor, so it stops hearing the run once it is
    // destroyed.
    run_.addListener(*this);
}

PreparingCaption::~PreparingCaption() { run_.removeListener(*this); }

void PreparingCaption::runPreparing(std::int32_t percent)
{
    label_.setText(
        QCoreApplication::translate("shell::PreparingCaption", "%1%").arg(percent).toStdString());
    label_.repaintNow();
}

void PreparingCaption::runPrepared(const practice::RunSettings& /*settings*/,
                                   std::uint32_t /*questionCount*/)
{
    label_.setText("");
    label_.repaintNow();
}

} // namespace shell
