#pragma once

// The program-wide objects of the main window: created on its first showing,
// in this order, and kept until the program ends. They are released in the
// opposite order: the MIDI feed first, then the run.

#include "app/MidiFeed.h"
#include "app/MidiPorts.h"
#include "app/ScoreKeeper.h"
#include "engine/PracticeRun.h"
#include "gfx/Bitmap32List.h"
#include "history/History.h"
#include "notation/KeySignature.h"
#include "notation/Staff.h"
#include "resources/SpritePack.h"

#include <memory>

namespace shell {

struct ProgramObjects {
    std::unique_ptr<resources::SpritePack> keyResources; // the sprite pack
    // The sprites as drawn on a high-density screen (keyresources@2x.dat or
    // @3x; the staff image's density says which); null when the 1x pack is
    // drawn.
    std::unique_ptr<gfx::Bitmap32List> densePictures;
    std::unique_ptr<notation::Staff> staff; // in the staff view
    std::unique_ptr<notation::KeySignature> keySignature;
    // Every scored answer, written at the end of each run and at close.
    std::unique_ptr<history::HistoryStore> history;
    // The MIDI inputs: the chosen keyboard (at start the first one found),
    // followed as devices come and go, and the program's own port.
    std::unique_ptr<app::MidiPorts> midiPorts;
    // The score table, keyscore.dat in the work folder; it listens to the
    // run.
    std::unique_ptr<app::ScoreKeeper> scores;
    std::unique_ptr<engine::PracticeRun> run;
    // What the ports deliver, into the run.
    std::unique_ptr<app::MidiFeed> midiFeed;
};

} // namespace shell
