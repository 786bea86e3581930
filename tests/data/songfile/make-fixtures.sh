#!/usr/bin/env bash
# Makes the MP3 fixtures of this folder from sox tones (the commands are the record of how each
# file was made; the files are committed, so this only needs running to change them).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 44100 -c 2 "$tmp/st44.wav" synth 3 sine 440 sine 660 gain -6
sox -n -r 22050 -c 1 "$tmp/mono22.wav" synth 3 sine 330 gain -6
sox -n -r 8000 -c 1 "$tmp/mono8.wav" synth 3 sine 220 gain -6
sox -n -r 32000 -c 2 "$tmp/st32.wav" synth 1 sine 550 gain -6
# MPEG-1 layer III, 64 kbit/s constant, with the encoder's "Info" header
lame --quiet -b 64 "$tmp/st44.wav" cbr64_info.mp3
# the same without any Xing/Info header: the length comes from the bit rate
lame --quiet -b 64 -t "$tmp/st44.wav" cbr64_plain.mp3
# variable bit rate with a "Xing" header
lame --quiet -V 6 "$tmp/st44.wav" vbr_xing.mp3
# the same with CRC protection: the "Xing" header still stands right behind the side information
lame --quiet -p -V 6 "$tmp/st44.wav" vbr_crc.mp3
# MPEG-2 layer III, mono, 22.05 kHz
lame --quiet -m m -b 24 "$tmp/mono22.wav" mpeg2_mono.mp3
# MPEG-2.5 layer III, mono, 8 kHz, no header
lame --quiet -m m -b 16 -t "$tmp/mono8.wav" mpeg25_mono.mp3
# MPEG-1 layer II, 384 kbit/s at 32 kHz: frames of 1,728 bytes
ffmpeg -v error -y -i "$tmp/st32.wav" -c:a mp2 -b:a 384k -f mp2 mp2_384k_32k.mp3
