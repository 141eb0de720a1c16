// Every option, its effect and its help, in one table.
#include "cli/option_rules.h"

#include <string>

#include "cli/option_values.h"

namespace sngcut {

namespace {

// --gm and --gs: refused where the other came before.
std::string set_instruments(Options& options, Mt32Conversion instruments,
                            const std::string& shown) {
  std::optional<Mt32Conversion>& set = options.midi_conversion.instruments;
  if (set && *set != instruments) {
    const std::string other = shown == "--gm" ? "--gs" : "--gm";
    return "options '" + other + "' and '" + shown + "' exclude each other";
  }
  set = instruments;
  return "";
}

// A flag: sets its member of the options.
template <bool Options::*flag>
std::string set_flag(Options& options, const std::string&, const std::string&) {
  options.*flag = true;
  return "";
}

template <ProgressMode mode>
std::string set_progress(Options& options, const std::string&, const std::string&) {
  options.progress = mode;
  return "";
}

std::string set_output_folder(Options& options, const std::string& value, const std::string&) {
  options.output_folder = value;
  return "";
}

std::string set_soundfont(Options& options, const std::string& value, const std::string&) {
  options.soundfont = value;
  return "";
}

std::string set_general_midi(Options& options, const std::string&, const std::string& shown) {
  return set_instruments(options, Mt32Conversion::to_general_midi, shown);
}

std::string set_roland_gs(Options& options, const std::string&, const std::string& shown) {
  return set_instruments(options, Mt32Conversion::to_roland_gs, shown);
}

const OptionRule kRules[] = {
    {'o', "output-dir", "DIR", "a folder", set_output_folder,
     "write the song files into DIR (made if missing) instead\n"
     "of the source's folder, every source's songs straight\n"
     "into DIR"},
    {'s', "min-size", "N", "a number", set_minimum,
     "write only songs whose FORM length is over N bytes;\n"
     "every operand is then a source"},
    {0, "keep-apart", nullptr, nullptr, set_flag<&Options::keep_apart>,
     "with -o, each source's songs into a folder of its own,\n"
     "DIR/SOURCE/ (sources of one name from different\n"
     "folders by their path below the folder they share)"},
    {0, "songs", "LIST", "a list", set_songs,
     "write, convert and render only the songs of these\n"
     "numbers, as the files number them: 0,3-5 or 7-"},
    {'r', "recursive", nullptr, nullptr, set_flag<&Options::recursive>,
     "a folder stands for every regular file below it, by\n"
     "name, symbolic links not followed (with -o, songs go\n"
     "into DIR/PATH-BELOW-IT/); a folder needs -o unless\n"
     "listing, a file's songs go beside it as without -r"},
    {'n', "list", nullptr, nullptr, set_flag<&Options::list>, "report the songs, write no file"},
    {0, "no-clobber", nullptr, nullptr, set_flag<&Options::no_clobber>,
     "keep every song file already there, write the rest"},
    {'q', "quiet", nullptr, nullptr, set_flag<&Options::quiet>,
     "no report lines, source names or summary (--json's\n"
     "lines stay); warnings and errors still go to\n"
     "standard error"},
    {'m', "midi", nullptr, nullptr, set_flag<&Options::midi>,
     "also convert each song to a Standard MIDI File,\n"
     "NAMEnnn.mid"},
    {0, "gm", nullptr, nullptr, set_general_midi,
     "with -m, map the MT-32 instruments to General MIDI\n"
     "ones, as WildMIDI's converter does"},
    {0, "gs", nullptr, nullptr, set_roland_gs,
     "with -m, map them to Roland GS ones, as WildMIDI does"},
    {0, "loops", "N", "a number", set_loops,
     "with -m, play the FOR/NEXT loops out: each as often as\n"
     "it says, an endless one N times (1 to 127)"},
    {0, "audio", "FORMAT", "a format", set_audio,
     "also render each song to NAMEnnn.FORMAT (wav, flac,\n"
     "ogg, opus, mp3) through a General MIDI SoundFont, or\n"
     "vgm: the AdLib chip's register writes (needs --bank)",
     kAudioFormatChoices},
    {0, "synth", "NAME", "a synthesizer", set_synth,
     "with --audio, play the songs through soundfont (the\n"
     "default: FluidSynth) or adlib: the game's AdLib driver\n"
     "on an emulated OPL chip, with --bank's instruments",
     kSynthChoices},
    {0, "bank", "FILE", "a file", set_bank,
     "the game's AdLib timbre bank (*.AD, *.OPL) for\n"
     "--synth=adlib and --audio=vgm"},
    {0, "opl", "N", "a chip", set_opl,
     "with --synth=adlib, the chip: 2 (OPL2) or 3 (OPL3;\n"
     "the default for a .OPL bank or one of 4-op timbres)",
     kOplChoices},
    {0, "soundfont", "FILE", "a file", set_soundfont,
     "the SoundFont for --audio (default: $SNGCUT_SOUNDFONT,\n"
     "then /usr/share/sounds/sf2/default-GM.sf2)"},
    {0, "fade", "SECONDS", "a number of seconds", set_fade,
     "with --audio, fade an endless song's last seconds out\n"
     "(0 to 30, default 10; 0: no fade)"},
    {0, "intro-loop", nullptr, nullptr, set_intro_loop,
     "with --audio, render an endless song as its intro and\n"
     "one pass of its loop, no fade, the loop marked for\n"
     "players that loop (wav, flac, ogg, opus)"},
    {0, "playlist", nullptr, nullptr, set_playlist,
     "with --audio, also list each source's audio files in\n"
     "order, with their lengths and titles, in an M3U\n"
     "playlist beside them, SOURCE.m3u"},
    {0, "quality", "N", "a number", set_quality,
     "with --audio, the quality of ogg, opus and mp3, 0 to\n"
     "10 (10 best; default 7)"},
    {0, "max-length", "SECONDS", "a number of seconds", set_max_length,
     "with --audio, cut every render there, fading it out\n"
     "(1 to 86400, default 3600)"},
    {'a', "all", nullptr, nullptr, set_flag<&Options::all>,
     "also find the songs with no TIMB chunk first (FORM\n"
     "XMID, then EVNT or RBRN), numbered in turn with the\n"
     "others"},
    {0, "raw", nullptr, nullptr, set_flag<&Options::raw>,
     "search archives and compressed files as the bytes they\n"
     "are, not their members"},
    {0, "formats", "LIST", "a list", set_formats,
     "find the songs of these formats: xmi (XMIDI, the\n"
     "default), mid (Standard MIDI), mus, hmp, hmi, or all;\n"
     "each written as found, NAMEnnn.mid and so on"},
    {'j', "json", nullptr, nullptr, set_flag<&Options::json>,
     "one JSON object a line for each song, with its\n"
     "details, in place of the report line"},
    {'v', "verbose", nullptr, nullptr, set_flag<&Options::verbose>,
     "under each report line, the song's duration, notes,\n"
     "channels, chunks and loops"},
    {'T', "threads", "N", "a number of threads", set_threads,
     "read a file of 64 MiB or more with N threads, 1 to 64;\n"
     "0 (the default) takes one for each CPU, up to 8;\n"
     "--audio renders songs on N threads too"},
    {0, "progress", nullptr, nullptr, set_progress<ProgressMode::kAlways>,
     "show the progress line on standard error, whatever it\n"
     "is"},
    {0, "no-progress", nullptr, nullptr, set_progress<ProgressMode::kNever>,
     "never show the progress line"},
    {'h', "help", nullptr, nullptr, set_flag<&Options::help>, "show this help and exit"},
    {'V', "version", nullptr, nullptr, set_flag<&Options::version>, "show the version and exit"},
};

const char kNeedsBank[] = "needs --bank=FILE, the game's timbre bank (*.AD, *.OPL)";

// --gm and --loops change what --audio plays as well; --gs is the MIDI files' alone. The AdLib's
// settings need it, which --audio=vgm plays through (a VGM file is its register writes).
const OptionRelation kRelations[] = {
    {"gs", "midi"},
    {"gm", "midi audio"},
    {"loops", "midi audio"},
    {"synth bank opl soundfont fade intro-loop playlist quality max-length", "audio"},
    {"audio=vgm", "synth=soundfont", true, ": a VGM file holds the AdLib chip's writes"},
    {"audio=vgm", "bank", false, kNeedsBank},
    {"synth=adlib", "bank", false, kNeedsBank},
    {"bank", "synth=adlib audio=vgm"},
    {"opl", "synth=adlib audio=vgm"},
};

}  // namespace

Rows<OptionRule> option_rules() {
  return {kRules, sizeof kRules / sizeof kRules[0]};
}

Rows<OptionRelation> option_relations() {
  return {kRelations, sizeof kRelations / sizeof kRelations[0]};
}

const char* needs_in_docs(const OptionRule& rule) {
  const char* needs = nullptr;
  for (const OptionRelation& relation : option_relations()) {
    if (relation.excludes || relation.said != nullptr) continue;
    const std::string options = std::string(" ") + relation.options + " ";
    if (options.find(std::string(" ") + rule.name + " ") != std::string::npos) {
      needs = relation.others;
    }
  }
  return needs;
}

}  // namespace sngcut
