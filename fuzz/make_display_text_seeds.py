#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_DisplayNormalizerTextFuzzer into fuzz/corpus/display_texts/.

An input is the value category byte, a byte of time-code format (low nibble) and flags (bit 4:
relative), then the text (see fuzz/orvacommon/DisplayNormalizerTextFuzzer.cpp). The texts are those
of the display normalizers' tests: one or two per kind of text reader."""
import os

RELATIVE = 0x10

SEEDS = {
    "pan": (4, 0, b"R50"),
    "pan_relative": (4, RELATIVE, b"L150"),
    "crossfade": (33, 0, b"b25"),
    "eq_gain": (11, 0, b"+25"),
    "level_words": (12, 0, b"-inf"),
    "point": (13, 0, b"1.5, -2"),
    "percent": (15, 0, b"indet"),
    "wait_fade": (17, 0, b"2.01"),
    "default_delay": (19, 0, b"1.5S"),
    "reverb_delay": (22, 0, b"700"),
    "keyword": (23, 0, b"MatrixRow"),
    "delay": (24, 0, b"1.5mS"),
    "delay_trim": (87, RELATIVE, b"-1"),
    "one_based": (25, 0, b"577"),
    "preamp": (26, 0, b"none"),
    "repetitions": (28, 0, b"Infinite"),
    "time_code": (30, 7, b"(24fps) 00:00:01:12"),
    "time_code_drop": (30, 6, b"-00;01;00;02.50"),
    "time_code_nanos": (30, 1, b"99999999:00:00.500000000"),
    "dynamics": (35, 0, b"12.34"),
    "deck_track": (36, 0, b"4.2"),
    "mtc": (40, 0, b"00:00:01.05 29.97fps drop frame"),
    "makeup_gain": (43, 0, b"+70"),
    "colour": (51, 0, b"very dark Blue"),
    "colour_numbers": (51, 0, b"12, 300, 7"),
    "hint": (54, 0, b"30 non-drop"),
    "serial": (58, 0, b"9600,9X3,q"),
    "index_list": (62, 0, b"[1:4 7] 9-5"),
    "audio_type": (63, 0, b"Voice + Pink"),
    "udp_rate": (68, 0, b"3 MB/sec"),
    "frame_count": (69, 0, b"-00:00:01.00"),
    "index": (70, 0, b"ch 5"),
    "avb_path": (71, 0, b" Stage . Left . 3 ,Main.Right,"),
    "sample_rate": (73, 0, b"150"),
    "clock_source": (74, 0, b"AES Input Pair 3"),
    "cue": (75, 0, b"cue 3 entry 7"),
    "slopes": (81, 0, b"48 dB/Oct"),
    "input_mode": (89, 0, b"aes3"),
    "location": (90, 0, b"post eq"),
    "loudspeaker": (103, 0, b"OL-12 Wide"),
    # Found by this fuzzer: an index list longer than the tokenizer's inline room, ending with a
    # separator, once read one byte past the tokenizer's heap copy.
    "index_list_long_trailing_comma": (62, 0, b"1-4," + b"7," * 70),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "display_texts")
    os.makedirs(folder, exist_ok=True)
    for name, (category, second, text) in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes([category, second]) + text)


if __name__ == "__main__":
    main()
