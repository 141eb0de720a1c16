// What the manual page and README.md say of each option, beside its names, its value and what
// it needs, which the table gives: the text after the manual's tag (roff, the options needed
// put in front of it) and README's cell after the option's names (Markdown). Built into the
// generator of the docs alone, not into the tool.
#include "cli/option_texts.h"

namespace sngcut {

namespace {

// Each row holds an option's long name without its "--", as in kRules and in the same order, then
// the manual's text and README's cell. The manual's text starts with a small letter exactly where
// needs_in_docs gives a need, since that is put in front of it: "fade" has "the fade-out", "list"
// has "Report". A relation added or dropped in kRelations may thus call for changing that first
// letter. Raw strings keep roff's backslashes as typed; requests such as .B must start their line,
// and each text ends in a newline. README's cells hold no newline, as a Markdown table row is one
// line.
const OptionText kTexts[] = {
    {"output-dir",
     R"roff(Write the song files into
.IR DIR ,
made with its parents if missing, instead of each source's folder.
Every source's songs go straight into
.IR DIR ,
however many sources there are; those of a file found by
.B \-r
go into
.IR DIR / PATH /
where
.I PATH
is the file's path below the folder given.
)roff",
     "song files go into DIR, made with its parents if missing: every source's straight into DIR, "
     "however many sources there are; those of a file found by `-r` into `DIR/PATH/` (its path "
     "below the folder given)"},
    {"min-size",
     R"roff(Write only songs whose
.B FORM
length is greater than
.I N
bytes (the report line's length less 2), for every source.
.I N
must be a whole number from \-2147483648 to 2147483647, or nothing is read.
)roff",
     "write only songs whose `FORM` length is greater than N bytes (the report line's length less "
     "2), for every source; N is a whole number (−2147483648 to 2147483647), or the run stops "
     "before reading anything"},
    {"keep-apart",
     R"roff(With
.BR \-o ,
each source's songs go into a folder of its own below
.IR DIR ,
named after it
.RI ( DIR /COMBAT.XMI/COMBA000.xmi,
an archive's members below
.IR DIR /GAME.ZIP/);
sources of one name from different folders each into their path below the folder they share
.RI ( DIR /U3/COMBAT.XMI/
and
.IR DIR /U4/COMBAT.XMI/),
and where that path would climb out of
.I DIR
.RB ( .. )
the run stops before anything is read.
A file found by
.B \-r
has its folder already, its path below the folder given; with several folders given to
.BR \-r ,
below that folder's path below the one they share
.RB ( "\-r U3 U4"
into
.IR DIR /U3/...
and
.IR DIR /U4/...).
Without
.B \-o
the run stops before anything is read.
)roff",
     "with `-o`, each source's songs go into a folder of its own below DIR, named after it: "
     "`DIR/COMBAT.XMI/COMBA000.xmi`, as the page's zip keeps them (an archive's members below "
     "`DIR/GAME.ZIP/`); sources of one name from different folders each into their path below the "
     "folder they share (`U3/COMBAT.XMI` and `U4/COMBAT.XMI` into `DIR/U3/COMBAT.XMI/` and "
     "`DIR/U4/COMBAT.XMI/`), and where that path would climb out of DIR (`..`) the run stops "
     "before anything is read. A file found by `-r` has its folder already, its path below the "
     "folder given; with several folders given to `-r`, below that folder's path below the one "
     "they share, as for sources of one name (`-r U3 U4` into `DIR/U3/...` and `DIR/U4/...`). "
     "Without `-o` the run stops before anything is read"},
    {"songs",
     R"roff(Write, convert and render only the songs of these numbers in each source, numbered as without
it: 0 is the one written as
.IR NAME 000.xmi .
.I LIST
holds numbers and ranges between commas:
.B 4
is song 4,
.B 0,3\-5
songs 0, 3, 4 and 5, and
.B 7\-
song 7 and every one after it.
The others get no file and no report line (nor a
.B \-v
line; their
.B \-\-json
objects stay, with no file), and
.B \-n
lists every song as without it.
A source with songs of which the list picks none says so, with the songs it has,
.RB ( "sngcut: GAME.DAT: no song 99 (\-\-songs); its songs are 0 to 66" ),
and the status is 1.
A list with an empty item, a range that runs backwards or anything but digits is refused before
anything is read, with what is wrong with it.
)roff",
     "write, convert and render only the songs of these numbers in each source, numbered as "
     "without it (0 is `NAME000.xmi`): numbers and ranges between commas, `0,3-5`, and `7-` for 7 "
     "and every one after it; the others get no file and no report line (nor `-v` line; their "
     "`--json` objects stay, with no file), and `-n` lists every song as without it; a source with "
     "songs of which the list picks none says so, with the songs it has (`sngcut: GAME.DAT: no "
     "song 99 (--songs); its songs are 0 to 66`, status 1); a bad list (an empty item, a range "
     "that runs backwards, anything but digits) stops the run before anything is read, saying what "
     "is wrong"},
    {"recursive",
     R"roff(A folder operand stands for every regular file below it, in order of their names, folder by
folder, however deep (each folder is opened from the one above it, and each output folder made
and each song file written from the one above it, so paths longer than
.B PATH_MAX
are no limit); symbolic links, pipes and devices below it are passed over.
A folder that can't be opened, and each name in a folder that can be listed but not searched,
is reported as a source that can't be opened, in its place, and the rest is read; the status is
then 1.
Each file is opened where it was listed, without following a symbolic link or waiting on a pipe,
and only if it is still the regular file listed; one swapped since is passed over with a
message.
A folder needs
.B \-o
unless nothing is written
.RB ( \-\-list );
a file given with
.B \-r
is a source as without it, its songs written beside it unless
.B \-o
says otherwise.
No source's output folder may be, or be made, inside a folder being searched, however it is
spelled
.RB ( "\-o new/../GAME/songs" ,
or
.B "\-o ."
for a tree holding
.BR GAME/GAME/M.DAT ):
song files written into the tree would be found again by the next run.
The run is refused before anything is read or made.
)roff",
     "a folder stands for every regular file below it, in order of their names, folder by folder, "
     "however deep; symbolic links, pipes and devices below it are passed over. A folder that "
     "can't be opened, or a name in it that can't be looked at, is reported as a source that can't "
     "be opened, and the rest is read (status 1). A folder needs `-o` unless listing; a file given "
     "with `-r` is a source as without it, its songs beside it unless `-o` says otherwise. No "
     "source's output folder may be or be made inside a folder being searched (see [Several "
     "sources](#several-sources))"},
    {"list",
     R"roff(Report the songs, with their warnings, but write no file.
)roff",
     "report the songs (the same report lines and warnings), write no file"},
    {"no-clobber",
     R"roff(Keep every song file that is there already, and write the rest.
The summary counts each song once
.RB ( "12 songs written, 12 kept, 1 source read" ,
said for one source too): written where any of its files was written or rendered now, kept
where all of them were there already; so a run again after one that was cut short writes only what is
missing.
A name taken while the run writes its file is kept too, and the file made for it goes (an audio
file put there while its song is rendered too).
The .xmi, the .mid and the audio file are each kept or written on their own; an audio file
there already is not rendered again.
)roff",
     "keep every song file that is there already and write the rest; the summary counts each song "
     "once (`12 songs written, 12 kept, 1 source read`, said for one source too): written where "
     "any of its files was written or rendered now, kept where all of them were there already, so "
     "a run again after one cut short writes only what is missing. A name taken while the run "
     "writes its file is kept too, and the file made for it goes (an audio file put there while "
     "its song is rendered too); the `.xmi`, `.mid` and audio file are each kept or written on "
     "their own, and an audio file there already is not rendered again"},
    {"quiet",
     R"roff(Print no report lines, no source names, no details of
.B \-v
and no summary.
The JSON lines of
.B \-\-json
are still printed, and warnings and errors still go to standard error.
)roff",
     "no report lines, no source names, no summary, no `-v` details; the JSON lines of `--json` "
     "are still printed, and warnings and errors still go to standard error"},
    {"midi",
     R"roff(Also write each song as a Standard MIDI File,
.IR NAME nnn.mid ,
beside its
.IR NAME nnn.xmi
(see
.BR "MIDI FILES" ).
)roff",
     "also write each song as a Standard MIDI File, `NAMEnnn.mid` beside `NAMEnnn.xmi`"},
    {"gm",
     R"roff(map the songs' MT-32 instruments to their General MIDI counterparts, as
.B wildmidi \-g 1
maps them.
)roff",
     "the MIDI files play General MIDI instruments in place of the songs' MT-32 ones, mapped as "
     "WildMIDI's `-g 1` maps them (see [MIDI files](#midi-files))"},
    {"gs",
     R"roff(map them to Roland GS instruments, as
.B wildmidi \-g 2
maps them.
)roff",
     "the same to Roland GS instruments, as WildMIDI's `-g 2` maps them"},
    {"loops",
     R"roff(play the songs' FOR/NEXT loops out: in the MIDI files each as often as it says and an endless one
.I N
times (1 to 127); in the renders of
.B \-\-audio
an endless one
.I N
times (default 2).
)roff",
     "the songs' FOR/NEXT loops are played out: in the MIDI files each as often as it says and an "
     "endless one N times (1 to 127); in the renders of `--audio` an endless one N times (default "
     "2)"},
    {"audio",
     R"roff(Also render each song to audio,
.IR NAME nnn. FORMAT
beside its
.B .xmi
file:
.BR wav ,
.B flac
(16 bits, 44,100 Hz stereo),
.BR ogg ,
.B opus
(48,000 Hz) or
.BR mp3 ;
or
.BR vgm :
the AdLib chip's register writes as a VGM 1.51 file, which VGM players play (see
.BR "ADLIB INSTRUMENTS" ).
The song is converted as
.B \-\-midi \-\-gm \-\-loops=2
converts it, in memory, and played through FluidSynth: the WAV holds the samples
.B fluidsynth \-ni \-F out.wav \-r 44100
makes of that MIDI file (whose channels are told the MT-32's pitch-bend range of 12 semitones
with RPN 0 before their first event, as
.B \-\-gm
and
.B \-\-gs
files are). An endless loop plays twice, then on into a further pass while it fades out over
10 seconds, and the file ends with the fade; every sample before the fade is FluidSynth's. A
song that ends, or an endless one with
.BR \-\-fade=0 ,
ends once its release falls below \-60 dBFS for good. Each file is tagged with a title (the
name of the file the song is in and its track number,
.BR "GAME.DAT 4" ),
an album (the folder given with
.BR \-r ,
by its own name whatever folder the run starts in; otherwise the source's file name, an
archive's for its members), a track number (the song's number + 1, of the songs its source has:
.BR 4/24 )
and a comment with its position: a WAV's LIST INFO chunk, Vorbis comments, ID3v2 for MP3.
.BI \-\-quality= N
(0 to 10, 10 the best; default 7) sets the Ogg Vorbis, Opus and MP3 encoders' compression.
Every render is cut at
.BI \-\-max\-length= SECONDS
(default 3600, which no real song reaches), fading into the cut over the fade's length, and
the song gets a warning.
Where
.B \-\-max\-length
lets a WAV pass 4 GiB (over 6.7 hours) it is written as RF64, whose sizes don't wrap; with the
default it is a plain WAV.
Songs are rendered on
.B \-T
threads at once. A song that can't be played gets a warning and no audio file.
)roff",
     "also render each song to `NAMEnnn.FORMAT` beside its `.xmi`: `wav`, `flac`, `ogg`, `opus` or "
     "`mp3` (see [Audio](#audio)), or `vgm`, the AdLib chip's register writes (see [The game's "
     "AdLib instruments](#the-games-adlib-instruments))"},
    {"synth",
     R"roff(what plays the songs:
.B soundfont
(the default: FluidSynth, General MIDI instruments) or
.BR adlib :
the game's AdLib driver on an emulated OPL chip, with the instruments of
.BR \-\-bank .
See
.BR "ADLIB INSTRUMENTS" .
)roff",
     "what plays the songs, `soundfont` (the default: FluidSynth, General MIDI instruments) or "
     "`adlib` (the game's AdLib driver on an emulated OPL chip, with `--bank`'s instruments)"},
    {"bank",
     R"roff(the game's AdLib timbre bank
.RI ( *.AD ,
.IR *.OPL ),
which they need.
One that can't be read or holds no bank stops the run before any source is searched, saying
why; so does one whose timbres are none the AdLib plays, such as a game's MT-32 timbre file,
whose table is like a bank's.
)roff",
     "the game's AdLib timbre bank (`*.AD`, `*.OPL`), which they need"},
    {"opl",
     R"roff(the chip:
.B 2
(OPL2: nine voices, mono) or
.B 3
(OPL3: eighteen voices, stereo, four-operator timbres); default 3 for a
.I .OPL
bank or one holding four-operator timbres, else 2.
)roff",
     "the chip, `2` (OPL2, 9 voices, mono) or `3` (OPL3, 18 voices, stereo, 4-operator timbres); "
     "default 3 for a `.OPL` bank or one holding 4-operator timbres, else 2"},
    {"soundfont",
     R"roff(the General MIDI SoundFont it plays through; without it
.BR $SNGCUT_SOUNDFONT ,
then
.IR /usr/share/sounds/sf2/default-GM.sf2 ,
then Debian's other GM fonts.
It must be a regular file: a folder, a pipe or a device is refused before FluidSynth opens it.
One that can't be loaded stops the run before any source is searched, once the command line is seen
to be right; the message names one that
.B $SNGCUT_SOUNDFONT
chose as
.IR "FILE " "(from SNGCUT_SOUNDFONT)" .
)roff",
     "the General MIDI SoundFont it plays through"},
    {"fade",
     R"roff(the fade-out of an endless song, heard on its music after its passes (and into a
.B \-\-max\-length
cut), 0 (none) to 30 seconds; default 10.
)roff",
     "the fade-out of a song that loops for ever, 0 (none) to 30; default 10"},
    {"intro-loop",
     R"roff(render an endless song as its intro and one pass of its loop, with no fade, and mark the loop
for game engines and players that loop the music themselves:
.B LOOPSTART
and
.BR LOOPLENGTH ,
in sample frames, as Vorbis comments in FLAC, Ogg and Opus files, a
.B smpl
chunk's loop in a WAV.
The loop begins and ends on the frames where the music plays it; the music is played on past
its end, which the file leaves off.
A song without an endless loop is rendered as without it.
Refused with
.B mp3
and
.BR vgm .
)roff",
     "an endless song is rendered as its intro and one pass of its loop, no fade, and the loop is "
     "marked for the game engines and players that loop the music themselves: `LOOPSTART` and "
     "`LOOPLENGTH`, in sample frames, as Vorbis comments in FLAC, Ogg and Opus, a `smpl` chunk's "
     "loop in WAV; the loop begins and ends on the frames where the music plays it (the music is "
     "played on past the loop's end, which the file leaves off, so its last frames are the "
     "music's). A song without an endless loop is rendered as without it. Not for `mp3` (whose "
     "frames don't begin where its samples do) nor `vgm`"},
    {"playlist",
     R"roff(also write an extended M3U playlist of each source's audio files beside them,
.IR SOURCE .m3u
.RI ( out/GAME.DAT.m3u
for
.IR out/GAME000.flac ,
\&...): the files in order, each with its length in whole seconds and its title
.RB ( "#EXTINF:92,GAME.DAT 1" ),
named as in the playlist's folder; an archive's member's go in its folder.
A file kept by
.B \-\-no\-clobber
is listed with no length (\-1).
The playlists are written once every song is rendered.
)roff",
     "also an extended M3U playlist of each source's audio files beside them, `SOURCE.m3u` "
     "(`out/GAME.DAT.m3u` for `out/GAME000.flac`, …): the files in order, each with its length in "
     "seconds and its title, named as in the playlist's folder, so that a game's soundtrack opens "
     "in a player as one list; an archive's member's in its folder. A file kept by `--no-clobber` "
     "is listed with no length (`-1`)"},
    {"quality",
     R"roff(the quality of the lossy formats
.RB ( ogg ,
.B opus
and
.BR mp3 ),
0 to 10, 10 the best and the largest files; default 7.
)roff",
     "the quality of the lossy formats (`ogg`, `opus`, `mp3`), 0 to 10, 10 the best; default 7"},
    {"max-length",
     R"roff(cut every render at
.I SECONDS
(1 to 86400; default 3600, an hour, which no real song reaches), fading it out to its end.
A song cut is said once, in a warning naming it; its audio file holds what came before the cut.
)roff",
     "every render is cut there, faded out, 1 to 86400; default 3600 (an hour, which no real song "
     "reaches). A cut is said once for the song"},
    {"all",
     R"roff(Also find the songs whose FORM XMID chunk has no TIMB chunk first:
.B FORM
and its length,
.BR XMID ,
then
.B EVNT
or
.BR RBRN .
They are reported and written as the others are, numbered in the order they occur among them;
their position is likewise two bytes before the
.BR XMID .
Without it, only songs that begin with a TIMB chunk are found, and the numbering is the
classic tool's.
)roff",
     "also find the songs whose `FORM XMID` has no `TIMB` chunk first (`XMID` then `EVNT` or "
     "`RBRN`); they are numbered in turn with the others, so without `-a` the numbering stays the "
     "classic one"},
    {"raw",
     R"roff(Search every source's bytes as they are, archives and compressed files too: the classic
reading, for a file that libarchive would misread.
See
.BR ARCHIVES .
)roff",
     "search every source's bytes as they are, archives and compressed files too: the classic "
     "reading, for a file that libarchive would misread (see [Archives and compressed "
     "files](#archives-and-compressed-files))"},
    {"formats",
     R"roff(Find the songs of these formats, given between commas:
.B xmi
(XMIDI, the default, alone),
.B mid
(Standard MIDI: an MThd header and as many MTrk chunks as it says, or a RIFF RMID file whole),
.B mus
(MUS scores: the header's score start plus its length),
.B hmp
(HMP songs of both variants: the header and its chunks),
.B hmi
(HMI songs: the header, its track list and its last track to its end of track), or
.BR all .
Each is searched for in the same pass over the bytes, found by its signature wherever it lies
(inside other files, archives' members), and written as found:
.IR NAME nnn.mid ,
.I .rmi
for an RMID file,
.IR .mus ,
.I .hmp
or
.IR .hmi ,
numbered in turn with the XMIDI songs.
The report line names the format
.RB ( "Found mus-song at position: P, length: N Bytes" ,
the song's own start and length),
.B \-\-json
adds a
.B format
field, and the summary counts the songs of each format.
With
.BR \-\-midi ,
a Standard MIDI song is its own MIDI file, written once (an RMID file's inner one beside it);
MUS, HMP and HMI songs are converted to Standard MIDI: a MUS score at 140 ticks a second, an
HMP song a track for each chunk, an HMI song a track for each track, each note's length becoming
its Note Off.
.B \-\-audio
renders every format through the SoundFont; the AdLib plays XMIDI songs alone, and a warning
says so for each other song.
)roff",
     "find the songs of these formats, between commas: `xmi` (XMIDI, the default, alone), `mid` "
     "(Standard MIDI: an `MThd` header and its `MTrk` chunks, or a RIFF `RMID` file whole), `mus` "
     "(MUS scores), `hmp` (HMP songs, both variants), `hmi` (HMI songs), or `all`; each song is "
     "written as found, `NAMEnnn.mid`, `.rmi` (an RMID file), `.mus`, `.hmp` or `.hmi`, numbered "
     "in turn with the XMIDI songs (see [Other formats](#other-formats))"},
    {"json",
     R"roff(In place of each report line, print one JSON object on a line of its own describing the song
(see
.BR "SONG DETAILS" ).
No source names head the lines.
)roff",
     "in place of each report line, one JSON object describing the song (see below)"},
    {"verbose",
     R"roff(Under each report line, print a line of the song's details: its duration, its notes, its MIDI
channels, its chunks and its loops, then
.B cut short
for a song that runs past the end of the source,
.B incomplete
for one whose chunks or events break off otherwise, and
.B not playable
for one of which no MIDI file can be made.
With
.BR \-\-json ,
whose lines hold the details already, it adds nothing, and a note on standard error says so;
the status is not changed.
)roff",
     "under each report line, a line of the song's details, ending in `cut short`, `incomplete` or "
     "`not playable` where they apply; with `--json`, whose lines hold them already, it adds "
     "nothing, and a note on standard error says so (`sngcut: -v adds nothing to --json, whose "
     "lines hold the details already`; the status is not changed)"},
    {"threads",
     R"roff(Read a regular file of 64 MiB or more with
.I N
threads (1 to 64), each reading and searching blocks of its own while
.B sngcut
takes the songs in order; the output is the same either way.
.B 0
or no
.B \-T
uses one for each CPU the process may run on, up to 8, and one thread alone where there is one
CPU;
.B \-T1
reads with one thread.
Pipes, standard input, devices and smaller files are always read by one thread.
)roff",
     "read a regular file of 64 MiB or more with N threads (and renders `--audio` with N), 1 to "
     "64, or 0 (the default), which takes one for each CPU the process may use, up to 8; 1 reads "
     "with one thread, as pipes, standard input and small files always are. The output is the same "
     "whatever N is"},
    {"progress",
     R"roff(Show the progress line on standard error whatever it is.
)roff",
     "show the progress line whatever standard error is"},
    {"no-progress",
     R"roff(Never show the progress line.
)roff",
     "never show the progress line"},
    {"help",
     R"roff(Show a summary of the options and exit.
)roff",
     "the usage, with a line for every option, on standard output"},
    {"version",
     R"roff(Show the version, whether the build reads archives
.RB ( "archives: yes"
or
.BR no )
renders audio
.RB ( "audio: yes"
or
.BR no )
and plays the AdLib's chip for
.B \-\-synth=adlib
.RB ( "adlib: yes"
or
.BR no ),
whether it plays the AdLib
.RB ( "adlib: yes"
or
.BR no ),
and the licence, and exit.
)roff",
     "`sngcut 1.1.0`, whether the build reads archives (`archives: yes` or `no`) renders audio "
     "(`audio: yes` or `no`) and plays the AdLib (`adlib: yes` or `no`), the copyright and the "
     "licence"},
};

}  // namespace

// The one way to the table from outside, as kTexts is local to its file. The rows come in the
// order they are written, which matches that of option_rules(), and the view points into static
// storage, so it stays good after the call. An option added to kRules needs its row here too, at
// the same place to keep the two tables in step.
Rows<OptionText> option_texts() {
  // The division counts the rows only because kTexts is still an array here; through a pointer,
  // sizeof would give the pointer's size instead.
  return {kTexts, sizeof kTexts / sizeof kTexts[0]};
}

}  // namespace sngcut
