// Converts one XMIDI song to a Standard MIDI File that plays on the same timeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Converts the data of one song's FORM XMID chunk (the bytes after "FORM" and its 4-byte length,
// starting with "XMID"; `size` is how many of them there are, which can be fewer than the FORM
// length says when the song was cut short) to a format 0 Standard MIDI File with one SMF tick per
// XMIDI tick. std::nullopt when the bytes hold no playable XMIDI sequence.
std::optional<std::vector<uint8_t>> xmidi_to_smf(const uint8_t* form_data, size_t size);

// Appends `value` as a MIDI variable-length number: seven bits a byte, the most significant
// first, the high bit set on all but the last.
void put_varlen(std::vector<uint8_t>& to, uint32_t value);
