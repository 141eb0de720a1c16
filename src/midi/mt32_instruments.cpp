// The MT-32 instrument table as WildMIDI 0.4.3's converter applies it, and the events it writes.
#include "midi/mt32_instruments.h"

namespace sngcut {

// Measured, not looked up: a probe song that sets each of the 128 programs on every channel, with
// and without bank selects (controllers 0 and 32, of many values) before it, was converted with
// WildMIDI 0.4.3 (Debian's wildmidi) as `wildmidi -g 1 --tomidi=OUT.mid IN.xmi` (to GM), `-g 2`
// (to GS) and `-g 0` (unchanged, to show the probe reads as written), and each result read with
// `midicsv OUT.mid`. The song's banks changed nothing: each program became the same program on
// every channel but the rhythm channel, and under -g 2 the same program as under -g 1, always
// after a bank select of 0. Mt32InstrumentsExternal.WildMidiConvertsTheProbeAsTheTableSays in
// tests/mt32_instruments_test.cpp builds that probe and checks the whole table against WildMIDI.
// Columns: GM program, GS program, GS bank; the comment gives the MT-32 program and its name.
const std::array<Mt32Instrument, 128> kMt32Instruments = {{
    {0, 0, 0},      //   0 AcouPiano1
    {1, 1, 0},      //   1 AcouPiano2
    {2, 2, 0},      //   2 AcouPiano3
    {4, 4, 0},      //   3 ElecPiano1
    {4, 4, 0},      //   4 ElecPiano2
    {5, 5, 0},      //   5 ElecPiano3
    {5, 5, 0},      //   6 ElecPiano4
    {3, 3, 0},      //   7 Honkytonk
    {16, 16, 0},    //   8 Elec Org 1
    {17, 17, 0},    //   9 Elec Org 2
    {18, 18, 0},    //  10 Elec Org 3
    {16, 16, 0},    //  11 Elec Org 4
    {19, 19, 0},    //  12 Pipe Org 1
    {19, 19, 0},    //  13 Pipe Org 2
    {19, 19, 0},    //  14 Pipe Org 3
    {21, 21, 0},    //  15 Accordion
    {6, 6, 0},      //  16 Harpsi 1
    {6, 6, 0},      //  17 Harpsi 2
    {6, 6, 0},      //  18 Harpsi 3
    {7, 7, 0},      //  19 Clavi 1
    {7, 7, 0},      //  20 Clavi 2
    {7, 7, 0},      //  21 Clavi 3
    {8, 8, 0},      //  22 Celesta 1
    {8, 8, 0},      //  23 Celesta 2
    {62, 62, 0},    //  24 Syn Brass1
    {63, 63, 0},    //  25 Syn Brass2
    {62, 62, 0},    //  26 Syn Brass3
    {63, 63, 0},    //  27 Syn Brass4
    {38, 38, 0},    //  28 Syn Bass 1
    {39, 39, 0},    //  29 Syn Bass 2
    {38, 38, 0},    //  30 Syn Bass 3
    {39, 39, 0},    //  31 Syn Bass 4
    {88, 88, 0},    //  32 Fantasy
    {90, 90, 0},    //  33 Harmo Pan
    {52, 52, 0},    //  34 Chorale
    {92, 92, 0},    //  35 Glasses
    {97, 97, 0},    //  36 Soundtrack
    {99, 99, 0},    //  37 Atmosphere
    {14, 14, 0},    //  38 Warm Bell
    {54, 54, 0},    //  39 Funny Vox
    {98, 98, 0},    //  40 Echo Bell
    {96, 96, 0},    //  41 Ice Rain
    {68, 68, 0},    //  42 Oboe 2001
    {95, 95, 0},    //  43 Echo Pan
    {81, 81, 0},    //  44 Doctor Solo
    {87, 87, 0},    //  45 Schooldaze
    {112, 112, 0},  //  46 Bellsinger
    {80, 80, 0},    //  47 Square Wave
    {48, 48, 0},    //  48 Str Sect 1
    {48, 48, 0},    //  49 Str Sect 2
    {44, 44, 0},    //  50 Str Sect 3
    {45, 45, 0},    //  51 Pizzicato
    {40, 40, 0},    //  52 Violin 1
    {40, 40, 0},    //  53 Violin 2
    {42, 42, 0},    //  54 Cello 1
    {42, 42, 0},    //  55 Cello 2
    {43, 43, 0},    //  56 Contrabass
    {46, 46, 0},    //  57 Harp 1
    {46, 46, 0},    //  58 Harp 2
    {24, 24, 0},    //  59 Guitar 1
    {25, 25, 0},    //  60 Guitar 2
    {26, 26, 0},    //  61 Elec Gtr 1
    {27, 27, 0},    //  62 Elec Gtr 2
    {104, 104, 0},  //  63 Sitar
    {32, 32, 0},    //  64 Acou Bass1
    {32, 32, 0},    //  65 Acou Bass2
    {33, 33, 0},    //  66 Elec Bass1
    {34, 34, 0},    //  67 Elec Bass2
    {36, 36, 0},    //  68 Slap Bass1
    {37, 37, 0},    //  69 Slap Bass2
    {35, 35, 0},    //  70 Fretless 1
    {35, 35, 0},    //  71 Fretless 2
    {73, 73, 0},    //  72 Flute 1
    {73, 73, 0},    //  73 Flute 2
    {72, 72, 0},    //  74 Piccolo 1
    {72, 72, 0},    //  75 Piccolo 2
    {74, 74, 0},    //  76 Recorder
    {75, 75, 0},    //  77 Pan Pipes
    {64, 64, 0},    //  78 Sax 1
    {65, 65, 0},    //  79 Sax 2
    {66, 66, 0},    //  80 Sax 3
    {67, 67, 0},    //  81 Sax 4
    {71, 71, 0},    //  82 Clarinet 1
    {71, 71, 0},    //  83 Clarinet 2
    {68, 68, 0},    //  84 Oboe
    {69, 69, 0},    //  85 Engl Horn
    {70, 70, 0},    //  86 Bassoon
    {22, 22, 0},    //  87 Harmonica
    {56, 56, 0},    //  88 Trumpet 1
    {56, 56, 0},    //  89 Trumpet 2
    {57, 57, 0},    //  90 Trombone 1
    {57, 57, 0},    //  91 Trombone 2
    {60, 60, 0},    //  92 Fr Horn 1
    {60, 60, 0},    //  93 Fr Horn 2
    {58, 58, 0},    //  94 Tuba
    {61, 61, 0},    //  95 Brs Sect 1
    {61, 61, 0},    //  96 Brs Sect 2
    {11, 11, 0},    //  97 Vibe 1
    {11, 11, 0},    //  98 Vibe 2
    {99, 99, 0},    //  99 Syn Mallet
    {112, 112, 0},  // 100 Windbell
    {9, 9, 0},      // 101 Glock
    {14, 14, 0},    // 102 Tube Bell
    {13, 13, 0},    // 103 Xylophone
    {12, 12, 0},    // 104 Marimba
    {107, 107, 0},  // 105 Koto
    {111, 111, 0},  // 106 Sho
    {77, 77, 0},    // 107 Shakuhachi
    {78, 78, 0},    // 108 Whistle 1
    {78, 78, 0},    // 109 Whistle 2
    {76, 76, 0},    // 110 Bottleblow
    {76, 76, 0},    // 111 Breathpipe
    {47, 47, 0},    // 112 Timpani
    {117, 117, 0},  // 113 MelodicTom
    {116, 116, 0},  // 114 Deep Snare
    {118, 118, 0},  // 115 Elec Perc1
    {118, 118, 0},  // 116 Elec Perc2
    {116, 116, 0},  // 117 Taiko
    {115, 115, 0},  // 118 Taiko Rim
    {119, 119, 0},  // 119 Cymbal
    {115, 115, 0},  // 120 Castanets
    {112, 112, 0},  // 121 Triangle
    {55, 55, 0},    // 122 Orche Hit
    {124, 124, 0},  // 123 Telephone
    {123, 123, 0},  // 124 Bird Tweet
    {94, 94, 0},    // 125 OneNoteJam
    {98, 98, 0},    // 126 WaterBells
    {121, 121, 0},  // 127 JungleTune
}};

namespace {

constexpr uint8_t kBankSelect = 0;

ChannelEvent program_change(uint8_t channel, uint8_t program) {
  return ChannelEvent{static_cast<uint8_t>(0xC0 | channel), {program, 0}, 1};
}

ChannelEvent bank_select(uint8_t channel, uint8_t bank) {
  return ChannelEvent{static_cast<uint8_t>(0xB0 | channel), {kBankSelect, bank}, 2};
}

}  // namespace

ProgramEvents mt32_program_change(uint8_t channel, uint8_t program, Mt32Conversion conversion) {
  if (channel == kRhythmChannel) return ProgramEvents{{program_change(channel, program)}, 1};
  const Mt32Instrument& instrument = kMt32Instruments[program & 0x7F];
  if (conversion == Mt32Conversion::to_general_midi) {
    return ProgramEvents{{program_change(channel, instrument.gm_program)}, 1};
  }
  return ProgramEvents{
      {bank_select(channel, instrument.gs_bank), program_change(channel, instrument.gs_program)},
      2};
}

// Both conversions treat the song's controllers alike.
bool mt32_keeps_control_change(uint8_t controller, Mt32Conversion /*conversion*/) {
  return controller != kBankSelect;
}

}  // namespace sngcut
