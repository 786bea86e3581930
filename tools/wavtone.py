"""What the Xvfb checks read from a recorded WAV: its left channel and the frequency of a tone.

The checks' python steps import it from the tools folder:
    sys.path.insert(0, TOOLS); import wavtone
"""
import struct
import wave


def read_left(path):
    """The left channel of a 16-bit stereo WAV and its frame rate."""
    w = wave.open(path)
    data = w.readframes(w.getnframes())
    return struct.unpack("<%dh" % (len(data) // 2), data)[0::2], w.getframerate()


def tone_hz(samples, rate):
    """The frequency of the tone in samples, from its interpolated upward zero crossings (0 when
    fewer than three)."""
    crossings = []
    for k in range(1, len(samples)):
        if samples[k - 1] < 0 <= samples[k]:
            crossings.append(k - 1 + (-samples[k - 1]) / (samples[k] - samples[k - 1]))
    if len(crossings) < 3:
        return 0
    return (len(crossings) - 1) / ((crossings[-1] - crossings[0]) / rate)
